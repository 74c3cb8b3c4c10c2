#pragma once
// What the desktop host allows its page: the page's own origin (an address
// that no web server can ever have), the answers of that origin from the
// compiled-in page with their content-security policy, and where a navigation
// of the window may go. Every rule takes the window's origin: the two windows
// serve the page from different ones.
#include <string>
#include <string_view>

#include "host/resources/resources.h"

namespace corvana::host {

// The page's origin in the WebKitGTK window: a scheme of the program's own
// with a fixed host name, corvana://app.
inline constexpr std::string_view HOST_SCHEME = "corvana";
inline constexpr std::string_view SCHEME_PAGE_ORIGIN = "corvana://app";
// The page's origin in the WebView2 window, whose resource hook sees only
// http(s) addresses: https on a name under .invalid, a top-level domain that
// is reserved never to resolve.
inline constexpr std::string_view RESERVED_HOST_PAGE_ORIGIN = "https://corvana-app.invalid";

// The address the window loads at start: the origin's "/index.html".
std::string hostPageUrl(std::string_view origin);

// The policy of `serve` with connections allowed also to the call centre's
// server and to the page's own origin (the bridge).
std::string desktopContentSecurityPolicy(std::string_view serverBaseUrl, std::string_view origin);

// What the host's origin answers for a request path: the resource found as
// `serve` finds it (any other path gets the page), decompressed.
struct SchemeAnswer {
    std::string body;
    std::string_view mediaType;
};
// Throws std::runtime_error when the table holds no page or a file is damaged.
SchemeAnswer answerHostRequest(ResourceTable table, std::string_view path);

// The path (with its query, without the fragment) of an address of the page's
// origin `origin`; `ok` is false for any other address.
struct HostPath {
    bool ok = false;
    std::string path;
};
HostPath hostPathOf(std::string_view url, std::string_view origin);

// Where a navigation of the window's page goes. The window never leaves the
// page: a load of the page itself and the page's own objects (blob:, data:,
// the save's downloads) stay; another path of the host's origin (the top
// bar's installer link, relative to the page) opens in the system's browser
// at the call centre's server; an http(s) address of another origin opens in
// the system's browser as it is; anything else is refused.
struct NavigationDecision {
    enum class Kind { stay, openExternally, refuse } kind = Kind::refuse;
    std::string externalUrl;  // for openExternally
};
NavigationDecision decideNavigation(std::string_view url, std::string_view origin, std::string_view serverBaseUrl);

}  // namespace corvana::host
