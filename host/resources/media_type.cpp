/*
 * Picks a Content-Type from the text after the last dot in a path's last segment, matched without
 * regard to case against a fixed table. The views returned point at string literals, so they
 * outlive the path passed in.
 */
#include "host/resources/media_type.h"

#include <cctype>
#include <string>

namespace corvana::host {

namespace {

struct MediaType {
    std::string_view extension;
    std::string_view type;
};

constexpr MediaType MEDIA_TYPES[] = {
    {"html", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"wasm", "application/wasm"},
    {"png", "image/png"},
    {"svg", "image/svg+xml"},
    {"json", "application/json"},
    {"ico", "image/x-icon"},
    {"woff2", "font/woff2"},
};

constexpr std::string_view UNKNOWN_MEDIA_TYPE = "application/octet-stream";

}  // namespace

std::string_view mediaTypeOf(std::string_view path) {
    // Dots in folder names must not count: "/assets.v2/LICENSE" is cut to "LICENSE", which has no
    // extension.
    const auto slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return UNKNOWN_MEDIA_TYPE;
    std::string extension(name.substr(dot + 1));
    // tolower is undefined for negative values, which a plain char may hold, hence the cast.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const MediaType& m : MEDIA_TYPES) {
        if (m.extension == extension) return m.type;
    }
    return UNKNOWN_MEDIA_TYPE;
}

}  // namespace corvana::host
