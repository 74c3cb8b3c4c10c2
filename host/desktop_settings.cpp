#include "host/desktop_settings.h"

#include <algorithm>

#include "desktop_config.h"

namespace corvana::host {

const DesktopSettings& desktopSettings() {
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

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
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
    if (host.empty() || host.front() == '.' || host.back() == '.' ||
        !std::all_of(host.begin(), host.end(), isHostCharacter)) {
        return false;
    }
    if (colon == std::string_view::npos) return true;
    const std::string_view port = rest.substr(colon + 1);
    return !port.empty() && port.size() <= 5 &&
           std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::string> decodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int values[4];
        int padding = 0;
        for (int j = 0; j < 4; ++j) {
            const char c = text[i + j];
            if (c == '=' && last && j >= 2) {
                values[j] = 0;
                ++padding;
            } else if (padding > 0 || (values[j] = base64Value(c)) < 0) {
                return std::nullopt;
            }
        }
        const unsigned triple = (unsigned(values[0]) << 18) | (unsigned(values[1]) << 12) |
                                (unsigned(values[2]) << 6) | unsigned(values[3]);
        bytes.push_back(char(triple >> 16));
        if (padding < 2) bytes.push_back(char((triple >> 8) & 0xff));
        if (padding < 1) bytes.push_back(char(triple & 0xff));
    }
    return bytes;
}

std::optional<UpdatePublicKey> decodeUpdatePublicKey(std::string_view base64) {
    constexpr std::size_t KEY_TEXT_SIZE = 152;
    constexpr std::string_view COMMENT = "untrusted comment: ";
    if (base64.size() != KEY_TEXT_SIZE) return std::nullopt;
    const auto file = decodeBase64(base64);
    if (!file) return std::nullopt;
    std::string_view text = *file;
    if (text.ends_with('\n')) text.remove_suffix(1);
    const std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos || !text.starts_with(COMMENT)) return std::nullopt;
    const auto keyLine = decodeBase64(text.substr(newline + 1));
    if (!keyLine || keyLine->size() != 42 || !keyLine->starts_with("Ed")) return std::nullopt;
    UpdatePublicKey key;
    std::copy_n(keyLine->begin() + 2, 8, key.keyId.begin());
    std::copy_n(keyLine->begin() + 10, 32, key.key.begin());
    return key;
}

}  // namespace corvana::host
