#pragma once
// Serves the page from a resource table over HTTP, the way the call centre's
// web server publishes it: GET and HEAD only; every path that is not a file
// of the page gets the page itself; the compressed bytes go out as they are
// to clients that accept brotli and are decompressed for the others.
#include <memory>
#include <string>
#include <string_view>

#include "host/resources.h"

namespace corvana::host {

// The content-security policy sent with every response: everything from the
// page's own origin; images also from data: and blob: URLs (the charts are
// PNG data URIs); inline styles; inline fonts; connections to the page's own
// origin only. WebAssembly may be compiled; JavaScript may never be evaluated.
inline constexpr std::string_view PAGE_CONTENT_SECURITY_POLICY =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; img-src 'self' data: blob:; "
    "style-src 'self' 'unsafe-inline'; font-src 'self' data:; connect-src 'self'";

class PageServer {
public:
    // Throws UserError when the table holds no page ("/index.html").
    explicit PageServer(ResourceTable resources);
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    // Binds to host:port; port 0 takes a free port. Returns the bound port.
    // Throws UserError when the address cannot be bound (e.g. the port is in use).
    int bind(const std::string& host, int port);
    // Answers requests until stop(); call once, after bind(). Returns false
    // when the server ended on an error of its own.
    bool run();
    // Ends run(), from any thread, whether run() has started yet or not.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvana::host
