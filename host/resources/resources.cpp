/*
 * Finds the table entry that answers a request path, trying a few exact names in turn and falling
 * back to the page. Nothing is copied: the pointer returned leads into the caller's table and
 * lasts only as long as its entries.
 */
#include "host/resources/resources.h"

#include <algorithm>

namespace corvana::host {

namespace {

constexpr std::string_view PAGE_PATH = "/index.html";

const Resource* exactResource(ResourceTable table, std::string_view path) {
    for (const Resource& r : table) {
        if (r.path == path) return &r;
    }
    return nullptr;
}

// A path with a NUL or a ".." segment is never looked up as a file name.
bool isPlainPath(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        // After the last slash find gives npos, which min turns into the size, so the final
        // segment is checked too: "/guide/.." splits into "", "guide" and "..".
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (path.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

const Resource* findResource(ResourceTable table, std::string_view path) {
    path = path.substr(0, path.find('?'));
    const std::string requested = path.starts_with('/') ? std::string(path) : "/" + std::string(path);
    if (isPlainPath(requested)) {
        // "/guide" is thus tried as "/guide", "/guide.html" and "/guide/index.html".
        const std::string directoryPage = requested.ends_with('/') ? requested + "index.html"
                                                                   : requested + "/index.html";
        for (const std::string& candidate : {requested, requested + ".html", directoryPage}) {
            if (const Resource* r = exactResource(table, candidate)) return r;
        }
    }
    return exactResource(table, PAGE_PATH);
}

}  // namespace corvana::host
