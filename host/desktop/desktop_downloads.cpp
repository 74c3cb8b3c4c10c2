#include "host/desktop/desktop_downloads.h"

#include <algorithm>
#include <string_view>
#include <system_error>

namespace corvana::host {

namespace {

constexpr std::size_t LONGEST_NAME = 200;
constexpr std::string_view UNNAMED = "下载";

bool isRefusedCharacter(unsigned char c) {
    return c < 0x20 || c == 0x7f || std::string_view("<>:\"|?*").find(char(c)) != std::string_view::npos;
}

// The extension of a name with its dot (".html"), "" for none or a leading dot only.
std::size_t extensionStart(std::string_view name) {
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string_view::npos || dot == 0 ? name.size() : dot;
}

// `text` cut to at most `size` bytes at the start of a UTF-8 character.
std::string_view cutAtCharacter(std::string_view text, std::size_t size) {
    if (text.size() <= size) return text;
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
    return text.substr(0, size);
}

}  // namespace

std::string safeDownloadName(std::string_view suggested) {
    const std::size_t slash = suggested.find_last_of("/\\");
    if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
    std::string name(suggested);
    std::replace_if(name.begin(), name.end(), [](char c) { return isRefusedCharacter(static_cast<unsigned char>(c)); }, '_');
    // Trailing dots and spaces vanish from names on Windows; leading spaces confuse people.
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    if (name.find_first_not_of('.') == std::string::npos) return std::string(UNNAMED);
    if (name.size() > LONGEST_NAME) {
        const std::string_view whole = name;
        std::string_view extension = whole.substr(extensionStart(whole));
        if (extension.size() > LONGEST_NAME / 4) extension = {};
        name = std::string(cutAtCharacter(whole.substr(0, whole.size() - extension.size()),
                                          LONGEST_NAME - extension.size())) +
               std::string(extension);
    }
    return name;
}

std::filesystem::path freeDownloadPath(const std::filesystem::path& folder, std::string_view suggested) {
    const std::string name = safeDownloadName(suggested);
    const std::size_t dot = extensionStart(name);
    const std::string stem = name.substr(0, dot);
    const std::string extension = name.substr(dot);
    // The names are UTF-8 on every system (a path made from a plain string
    // would take Windows' ANSI code page).
    const auto file = [&folder](const std::string& utf8) {
        return folder / std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
    };
    std::filesystem::path candidate = file(name);
    std::error_code error;
    for (int n = 1; std::filesystem::exists(std::filesystem::symlink_status(candidate, error)); ++n) {
        candidate = file(stem + " (" + std::to_string(n) + ")" + extension);
    }
    return candidate;
}

}  // namespace corvana::host
