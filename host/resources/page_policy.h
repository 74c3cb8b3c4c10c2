#pragma once
// The content-security policy the page is shown under, wherever it is shown:
// `serve` sends it with every response, and the desktop window with every
// answer of its own origin, allowing there also the connections the host
// needs.
#include <string>
#include <string_view>

namespace corvana::host {

// Everything from the page's own origin; images also from data: and blob:
// URLs (the charts are PNG data URIs); inline styles; inline fonts;
// connections to the page's own origin only. WebAssembly may be compiled;
// JavaScript may never be evaluated.
inline constexpr std::string_view PAGE_CONTENT_SECURITY_POLICY =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; img-src 'self' data: blob:; "
    "style-src 'self' 'unsafe-inline'; font-src 'self' data:; connect-src 'self'";

// The same policy with further sources (separated by spaces) the page may
// connect to.
std::string pageContentSecurityPolicy(std::string_view moreConnectSources);

}  // namespace corvana::host
