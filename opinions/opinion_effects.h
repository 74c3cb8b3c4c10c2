#pragma once
// What OpinionModel asks its shell to do: plain data, performed outside the
// core, whose outcomes come back as actions. Each effect is declared as a
// message (output/message_fields.h).
#include <string>
#include <variant>
#include <vector>

#include "output/message_fields.h"
#include "output/save_file.h"
#include "screen/scroll_into_view.h"

namespace corvana {

struct HttpHeader {
    std::string name;
    std::string value;
    bool operator==(const HttpHeader&) const = default;
};
CORVANA_MESSAGE(HttpHeader, name, value)

// After `delayMs`, POST `body` with `headers` to `path` (the shell puts the
// server's base address in front of it where the page is not served by that
// server). Report RewriteAnswered with the status and body, or
// RewriteUnanswered: with the transport's description when no answer came,
// with `timedOut` when none came within `timeoutMs` of sending (the shell
// then gives up the request).
struct SendRewriteRequest {
    long long requestId = 0;
    int delayMs = 0;
    int timeoutMs = 0;
    std::string path;
    std::vector<HttpHeader> headers;
    std::string body;
};
CORVANA_MESSAGE(SendRewriteRequest, requestId, delayMs, timeoutMs, path, headers, body)

// SaveFile: output/save_file.h; ScrollIntoView: screen/scroll_into_view.h.
using OpinionEffect = std::variant<SendRewriteRequest, SaveFile, ScrollIntoView>;
CORVANA_MESSAGE_UNION(OpinionEffect)

}  // namespace corvana
