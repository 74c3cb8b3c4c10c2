#pragma once
// The page's way to the call centre's rewrite service when `serve` publishes
// it: the page posts its batches to /api/q9-rewrite on the server that served
// it, and the server forwards each to the service's address, then gives the
// page the service's answer (status, media type and body) as it came.
//
// Only the body, its Content-Type and the access code header go on; nothing
// else of the client's (no cookies), and nothing of it is logged. Each request
// goes to the service once, on a connection of its own: a request sent again
// on a fresh connection after a kept one dropped could have the service do a
// batch twice. The transfers run on the server's own event loop through
// libcurl's multi interface, so a request waiting for the service holds no
// thread and the page's files are served meanwhile.
//
// A request whose client hangs up ends its transfer at once. The server's own
// failures and refusals reach the page as a fixed Chinese {error}; their cause
// goes to standard error, one line each.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "host/server/page_server.h"
#include "opinions/rewrite_client.h"

namespace corvana::host {

struct RewriteProxyLimits {
    // From forwarding a request to the service's whole answer; then 504,
    // before the page gives up on the request itself.
    std::chrono::milliseconds answerDeadline{REWRITE_PROXY_DEADLINE_MS};
    // The longest request body taken (413 beyond) and the longest answer
    // passed on (502 beyond).
    std::size_t requestBodyLimit = 4 << 20;
    std::size_t answerBodyLimit = 16 << 20;
    // Requests forwarded and not yet answered, in all and from one client
    // address; a request beyond either gets 503.
    std::size_t transfers = 64;
    std::size_t transfersPerAddress = 16;
};

// Answers POST /api/q9-rewrite on `server`: forwarded to `serviceUrl` (the
// service's endpoint itself, http or https), or, without one, refused with
// 503. The server's refusals are JSON {error} in Chinese. Throws UserError
// when `serviceUrl` is not an http(s) address. Call before the server runs.
void serveRewriteService(PageServer& server, const std::optional<std::string>& serviceUrl,
                         RewriteProxyLimits limits = {});

}  // namespace corvana::host
