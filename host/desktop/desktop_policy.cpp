/*
 * Turns the page's origin and the call centre's server address into the window's rules: the start
 * address, the security policy, the answers to requests and the outcome of a navigation. The
 * functions keep no state between calls. decideNavigation relies on hostPathOf to tell the page's
 * own addresses from others.
 */
#include "host/desktop/desktop_policy.h"

#include <stdexcept>

#include "host/resources/page_policy.h"

namespace corvana::host {

std::string hostPageUrl(std::string_view origin) { return std::string(origin) + "/index.html"; }

std::string desktopContentSecurityPolicy(std::string_view serverBaseUrl, std::string_view origin) {
    return pageContentSecurityPolicy(std::string(serverBaseUrl) + " " + std::string(origin));
}

SchemeAnswer answerHostRequest(ResourceTable table, std::string_view path) {
    const Resource* resource = findResource(table, path);
    if (!resource) throw std::runtime_error("the page is not compiled into this program");
    return {decompress(*resource), resource->mediaType};
}

HostPath hostPathOf(std::string_view url, std::string_view origin) {
    if (!url.starts_with(origin)) return {};
    std::string_view rest = url.substr(origin.size());
    if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') return {};
    rest = rest.substr(0, rest.find('#'));
    std::string path = rest.starts_with('/') ? "" : "/";
    path += rest;
    return {true, path};
}

NavigationDecision decideNavigation(std::string_view url, std::string_view origin, std::string_view serverBaseUrl) {
    using Kind = NavigationDecision::Kind;
    if (url == "about:blank" || url.starts_with("blob:" + std::string(origin) + "/") || url.starts_with("data:")) {
        return {Kind::stay, {}};
    }
    // This comes before the http(s) test because the WebView2 origin is itself https: in the other
    // order the page's own load would go to the browser.
    if (const HostPath host = hostPathOf(url, origin); host.ok) {
        const std::string_view path = std::string_view(host.path).substr(0, host.path.find('?'));
        if (path == "/" || path == "/index.html") return {Kind::stay, {}};
        return {Kind::openExternally, std::string(serverBaseUrl) + host.path};
    }
    if (url.starts_with("https://") || url.starts_with("http://")) {
        return {Kind::openExternally, std::string(url)};
    }
    return {Kind::refuse, {}};
}

}  // namespace corvana::host
