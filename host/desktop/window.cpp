#include "host/desktop/window.h"

#include "host/desktop/desktop_policy.h"
#include "update/minisign_verify.h"

namespace corvana::host {

WindowConfiguration windowConfiguration(const DesktopSettings& settings, ResourceTable resources) {
    if (!isServerBaseUrl(settings.serverBaseUrl)) {
        throw std::runtime_error("the server base URL is not a scheme and a host: " + std::string(settings.serverBaseUrl));
    }
    if (!update::decodeMinisignPublicKey(settings.updatePublicKey)) {
        throw std::runtime_error("the update public key is not a minisign public key");
    }
    const Resource* page = findResource(resources, "/index.html");
    if (!page || page->path != "/index.html") throw std::runtime_error("the page is not compiled into this program");
    WindowConfiguration c;
    c.applicationId = settings.applicationId;
    c.productName = settings.productName;
    c.serverBaseUrl = settings.serverBaseUrl;
    c.startUrl = hostPageUrl();
    c.contentSecurityPolicy = desktopContentSecurityPolicy(settings.serverBaseUrl);
    c.hostMarkScript = hostMarkScript(settings.serverBaseUrl);
    c.resources = resources;
    return c;
}

}  // namespace corvana::host
