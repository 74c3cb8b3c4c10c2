#pragma once
// The page's way to the call centre's rewrite service when `serve` publishes
// it: the page posts its batches to /api/q9-rewrite on the server that served
// it, and the server forwards each to the service's address, then gives the
// page the service's answer (status, media type and body) as it came.
//
// Only the body, its Content-Type and the access code header go on; nothing
// else of the client's (no cookies), and nothing of it is logged. The
// transfers run on the server's own event loop through libcurl's multi
// interface, so a request waiting for the service holds no thread and the
// page's files are served meanwhile.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "host/page_server.h"

namespace corvana::host {

inline constexpr std::string_view REWRITE_PATH = "/api/q9-rewrite";

struct RewriteProxyLimits {
    // From forwarding a request to the service's whole answer; then 504.
    std::chrono::milliseconds answerDeadline{120'000};
    // The longest request body taken (413 beyond) and the longest answer
    // passed on (502 beyond).
    std::size_t requestBodyLimit = 4 << 20;
    std::size_t answerBodyLimit = 16 << 20;
};

// Answers POST /api/q9-rewrite on `server`: forwarded to `serviceUrl` (the
// service's endpoint itself, http or https), or, without one, refused with
// 503. The server's refusals are JSON {error} in Chinese. Throws UserError
// when `serviceUrl` is not an http(s) address. Call before the server runs.
void serveRewriteService(PageServer& server, const std::optional<std::string>& serviceUrl,
                         RewriteProxyLimits limits = {});

}  // namespace corvana::host
