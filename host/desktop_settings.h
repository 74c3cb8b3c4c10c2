#pragma once
// The desktop host's settings, fixed at build time (CMake cache variables,
// cmake/desktop.cmake), and the checks of their form.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvana::host {

struct DesktopSettings {
    std::string_view version;          // "1.1.0"
    std::string_view productName;      // the installed program's name
    std::string_view packageName;      // "corvana-desktop"
    std::string_view applicationId;    // reverse-domain identifier
    std::string_view serverBaseUrl;    // scheme and host of the call centre's server
    std::string_view updatePublicKey;  // base64 of a minisign public-key file
};

// The settings compiled into this program.
const DesktopSettings& desktopSettings();

// True for "https://host" or "http://host:port": a scheme, a host, an optional
// port, no path, no query and no trailing slash.
bool isServerBaseUrl(std::string_view url);

// A minisign Ed25519 public key: the key id and the key itself.
struct UpdatePublicKey {
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 32> key{};
};

// The key in `base64` (152 characters: a two-line minisign public-key file, an
// untrusted comment and the key line, whose base64 is the algorithm tag "Ed",
// the key id and the key), or nothing when it is not of that form.
std::optional<UpdatePublicKey> decodeUpdatePublicKey(std::string_view base64);

// The bytes of standard base64 text (with padding), or nothing when it is not.
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace corvana::host
