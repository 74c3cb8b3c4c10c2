#pragma once
// The desktop host's settings, fixed at build time (CMake cache variables,
// cmake/desktop.cmake), and the checks of their form.
#include <string_view>

namespace corvana::host {

struct DesktopSettings {
    std::string_view version;          // "1.1.0"
    std::string_view productName;      // the installed program's name
    std::string_view packageName;      // "corvana-desktop"
    std::string_view applicationId;    // reverse-domain identifier
    std::string_view serverBaseUrl;    // scheme and host of the call centre's server
    std::string_view updatePublicKey;  // base64 of a minisign public-key file (update/minisign_verify.h)
};

// The settings compiled into this program.
const DesktopSettings& desktopSettings();

// True for "https://host" or "http://host:port": a scheme, a host, an optional
// port, no path, no query and no trailing slash.
bool isServerBaseUrl(std::string_view url);

}  // namespace corvana::host
