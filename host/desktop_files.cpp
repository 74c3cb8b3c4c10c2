/*
 * Answers GET and HEAD requests under the desktop prefix with files from a folder on disk. The
 * folder's canonical path is fixed once when the route is registered. For each request the method
 * is checked, the query cut off, and the rest resolved to a file in two stages: every segment is
 * judged as text, then the joined path is judged again after its links are followed. Only a path
 * that passes both is opened.
 */
#include "host/desktop_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "host/media_type.h"
#include "intake/user_error.h"

namespace corvana::host {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view PLAIN_TEXT = "text/plain; charset=utf-8";

HttpResponse plain(int status, std::string text) {
    return {status, {{"Content-Type", std::string(PLAIN_TEXT)}}, std::move(text)};
}

HttpResponse notFound() { return plain(404, "404 Not Found\n"); }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One segment of the path with its percent escapes decoded; nullopt when an
// escape is malformed.
std::optional<std::string> decodeSegment(std::string_view segment) {
    std::string decoded;
    for (std::size_t i = 0; i < segment.size(); ++i) {
        if (segment[i] != '%') {
            decoded += segment[i];
            continue;
        }
        // Two characters must follow the percent sign: "%4" has size 2, and 0 + 2 >= 2 makes it
        // malformed, while "%2d" has size 3 and goes on.
        if (i + 2 >= segment.size()) return std::nullopt;
        const int high = hexValue(segment[i + 1]);
        const int low = hexValue(segment[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // For "%2d" this is 2 * 16 + 13 = 45, the hyphen.
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

enum class Resolution { Found, NotFound, Malformed };

// The file under `root` (canonical) that `relative` (the path after the
// prefix, still encoded) names.
Resolution resolve(const fs::path& root, std::string_view relative, fs::path& file) {
    fs::path joined = root;
    std::size_t start = 0;
    while (true) {
        // find gives npos for the last segment, and min turns that into the size, which ends the
        // loop below. "releases/" therefore yields a second, empty segment and is not found.
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        // Splitting comes before decoding, so an encoded slash stays inside its segment and is
        // caught by the next check instead of acting as a separator.
        const auto segment = decodeSegment(relative.substr(start, end - start));
        if (!segment) return Resolution::Malformed;
        // The explicit length 3 keeps the NUL in the set. A slash must not get through: joining a
        // segment such as "/etc" would replace the root instead of extending it.
        if (segment->empty() || *segment == "." || *segment == ".." ||
            segment->find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) {
            return Resolution::NotFound;
        }
        joined /= *segment;
        if (end == relative.size()) break;
        start = end + 1;
    }
    std::error_code ec;
    // Follows every link and fails on a missing name, so the comparison below sees where the file
    // really is.
    const fs::path real = fs::canonical(joined, ec);
    if (ec) return Resolution::NotFound;
    // Inside the folder: the root's own path and a separator come first.
    const std::string& rootText = root.native();
    const std::string& realText = real.native();
    // A common prefix alone is not enough: with the root /srv/desktop, the path /srv/desktop-old/x
    // also starts with it, but has '-' at index 12 where a separator must be. The root "/" already
    // ends in its separator.
    if (realText.size() <= rootText.size() + 1 || !realText.starts_with(rootText) ||
        (rootText != "/" && realText[rootText.size()] != '/')) {
        return Resolution::NotFound;
    }
    if (!fs::is_regular_file(real, ec)) return Resolution::NotFound;
    file = real;
    return Resolution::Found;
}

HttpResponse answer(const fs::path& root, const HttpRequest& request) {
    if (request.method != "GET" && request.method != "HEAD") {
        HttpResponse refusal = plain(405, "405 Method Not Allowed\n");
        refusal.headers.emplace_back("Allow", "GET, HEAD");
        return refusal;
    }
    // Without a '?' find returns npos and substr keeps the whole target.
    const std::string_view path = std::string_view(request.target).substr(0, request.target.find('?'));
    fs::path file;
    switch (resolve(root, path.substr(DESKTOP_PATH_PREFIX.size()), file)) {
        case Resolution::Malformed:
            return plain(400, "400 Bad Request\n");
        case Resolution::NotFound:
            return notFound();
        case Resolution::Found:
            break;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return notFound();
    // no-cache lets a client keep a copy but makes it ask again before using it, so a replaced
    // manifest is noticed.
    HttpResponse response{200, {{"Content-Type", std::string(mediaTypeOf(file.filename().native()))},
                                {"Cache-Control", "no-cache"}}, {}};
    if (request.method == "HEAD") {
        std::error_code ec;
        const auto size = fs::file_size(file, ec);
        if (ec) return notFound();
        // The body stays empty for HEAD, so the length GET would have has to be stated here.
        response.headers.emplace_back("Content-Length", std::to_string(size));
        return response;
    }
    response.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return plain(500, "500 Internal Server Error\n");
    return response;
}

}  // namespace

void serveDesktopFiles(PageServer& server, const std::optional<std::string>& folder) {
    if (!folder) {
        server.route(std::string(DESKTOP_PATH_PREFIX),
                     [](HttpRequest, PendingAnswer pending) { pending.answer(notFound()); });
        return;
    }
    std::error_code ec;
    // resolve compares canonical paths as text, so the root must be canonical too; a root given
    // through a link would otherwise match no file.
    const fs::path root = fs::canonical(*folder, ec);
    if (ec || !fs::is_directory(root, ec)) {
        throw UserError("桌面版发布目录不存在或不是目录：“" + *folder + "”。");
    }
    // The root is captured by value because the handler is used after this function has returned.
    server.route(std::string(DESKTOP_PATH_PREFIX), [root](HttpRequest request, PendingAnswer pending) {
        pending.answer(answer(root, request));
    });
}

}  // namespace corvana::host
