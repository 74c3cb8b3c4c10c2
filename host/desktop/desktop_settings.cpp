/*
 * Provides the program's settings from values fixed at build time and checks the form of a server
 * address. In the test build the first call of desktopSettings copies those values, replaces up to
 * three of them from the environment and keeps the result for later calls; a malformed value
 * throws from that call. isServerBaseUrl is one of the checks used there.
 */
#include "host/desktop/desktop_settings.h"

#include <algorithm>

#include "desktop_config.h"

#ifdef CORVANA_DESKTOP_TEST_SETTINGS
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "update/minisign_verify.h"
#include "update/semantic_version.h"
#endif

namespace corvana::host {

namespace {

// The values are matched by position, so their order must follow the members of DesktopSettings.
constexpr DesktopSettings BUILT_IN_SETTINGS{
    CORVANA_DESKTOP_VERSION_CONFIG,      CORVANA_DESKTOP_PRODUCT_NAME_CONFIG,
    CORVANA_DESKTOP_PACKAGE_NAME_CONFIG, CORVANA_DESKTOP_APPLICATION_ID_CONFIG,
    CORVANA_SERVER_BASE_URL_CONFIG,      CORVANA_UPDATE_PUBLIC_KEY_CONFIG,
};

#ifdef CORVANA_DESKTOP_TEST_SETTINGS
// The test build (corvana-desktop-test) takes the server, the update key and
// the version from the environment when they are set there, so that one
// build can play an installed program and its next version against a local
// server. A value of the wrong form stops the program as a wrong build-time
// value would.
std::string_view fromEnvironment(const char* name, std::string_view builtIn, bool (*valid)(std::string_view),
                                 const char* form) {
    const char* value = std::getenv(name);
    // Just an unset variable falls back; one set to an empty string is checked like any other, and
    // an empty server address throws.
    if (!value) return builtIn;
    if (!valid(value)) throw std::runtime_error(std::string(name) + " is not " + form + ": \"" + value + "\"");
    // The returned view points into the environment's own storage, so the variable must not be
    // changed while the view is in use.
    return value;
}

DesktopSettings testSettings() {
    DesktopSettings s = BUILT_IN_SETTINGS;
    s.serverBaseUrl = fromEnvironment("CORVANA_TEST_SERVER_BASE_URL", s.serverBaseUrl, isServerBaseUrl,
                                      "a scheme and a host");
    s.updatePublicKey = fromEnvironment(
        "CORVANA_TEST_UPDATE_PUBLIC_KEY", s.updatePublicKey,
        [](std::string_view key) { return update::decodeMinisignPublicKey(key).has_value(); },
        "the base64 of a minisign public-key file");
    s.version = fromEnvironment(
        "CORVANA_TEST_VERSION", s.version,
        [](std::string_view version) { return update::parseSemanticVersion(version).has_value(); },
        "a semantic version");
    return s;
}
#endif

}  // namespace

const DesktopSettings& desktopSettings() {
#ifdef CORVANA_DESKTOP_TEST_SETTINGS
    // Built once, on the first call; later changes of the variables choose no new values. If
    // testSettings throws, nothing is kept and the next call tries again.
    static const DesktopSettings settings = testSettings();
    return settings;
#else
    return BUILT_IN_SETTINGS;
#endif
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
    const std::string_view host = rest.substr(0, colon);
    // The empty test must come first, because front() and back() need at least one character.
    if (host.empty() || host.front() == '.' || host.back() == '.' ||
        !std::all_of(host.begin(), host.end(), isHostCharacter)) {
        return false;
    }
    if (colon == std::string_view::npos) return true;
    // All that follows the first colon must be digits, so "8080/" and a second colon fail, as does
    // a colon with nothing after it.
    const std::string_view port = rest.substr(colon + 1);
    return !port.empty() && port.size() <= 5 &&
           std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace corvana::host
