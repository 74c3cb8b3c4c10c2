#pragma once
// The page's files compiled into a program: each file compressed (brotli on
// Linux, resources_brotli.cpp; zlib on Windows, which has no brotli here,
// windows/resources_zlib.cpp), with the path a browser asks for and the
// media type it is served with. The tables are generated at build time by
// tools/embed_resources.cpp; nothing here touches the file system.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace corvana::host {

struct Resource {
    std::string_view path;                  // "/index.html", "/assets/index-<hash>.js"
    std::string_view mediaType;             // the Content-Type it is served with
    std::span<const unsigned char> brotli;  // the file, compressed (zlib in the Windows build)
    std::size_t size = 0;                   // the file's size before compression
};

using ResourceTable = std::span<const Resource>;

// The resource that answers a request path, the first of: the path itself,
// the path + ".html", the path + "/index.html" (+ "index.html" after a
// trailing "/"), and "/index.html". The page has a single document and no
// routes of its own, so every other path gets the page. The query string is
// ignored; a path with a ".." segment or a NUL character is only ever
// answered with "/index.html". nullptr only when the table has no page.
const Resource* findResource(ResourceTable table, std::string_view path);

// The file's own bytes. Throws std::runtime_error when the compressed bytes
// do not decode to exactly `size` bytes (a damaged table).
std::string decompress(const Resource& resource);

}  // namespace corvana::host
