/*
 * Supplies the settings compiled into the program and checks the form of a server address by
 * splitting it into scheme, host and port.
 */
#include "host/desktop_settings.h"

#include <algorithm>

#include "desktop_config.h"

namespace corvana::host {

const DesktopSettings& desktopSettings() {
    // The values are matched to the fields of DesktopSettings by position, so their order must
    // follow the declaration.
    static constexpr DesktopSettings settings{
        CORVANA_DESKTOP_VERSION_CONFIG,      CORVANA_DESKTOP_PRODUCT_NAME_CONFIG,
        CORVANA_DESKTOP_PACKAGE_NAME_CONFIG, CORVANA_DESKTOP_APPLICATION_ID_CONFIG,
        CORVANA_SERVER_BASE_URL_CONFIG,      CORVANA_UPDATE_PUBLIC_KEY_CONFIG,
    };
    return settings;
}

namespace {

bool isHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

}  // namespace

bool isServerBaseUrl(std::string_view url) {
    std::string_view rest;
    if (url.starts_with("https://")) {
        rest = url.substr(8);
    } else if (url.starts_with("http://")) {
        rest = url.substr(7);
    } else {
        return false;
    }
    const std::size_t colon = rest.find(':');
    // Without a colon this is all of the rest. A slash, '?' or '@' therefore ends up in the host
    // or the port, where no such character is allowed.
    const std::string_view host = rest.substr(0, colon);
    if (host.empty() || host.front() == '.' || host.back() == '.' ||
        !std::all_of(host.begin(), host.end(), isHostCharacter)) {
        return false;
    }
    if (colon == std::string_view::npos) return true;
    const std::string_view port = rest.substr(colon + 1);
    // Five digits are enough for 65535; only the form is checked, not the value.
    return !port.empty() && port.size() <= 5 &&
           std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace corvana::host
