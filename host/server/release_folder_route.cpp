#include "host/server/release_folder_route.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>

#include "host/resources/media_type.h"
#include "host/server/http_negotiation.h"
#include "intake/user_error.h"

namespace corvana::host {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view RELEASE_FOLDER_PATH_PREFIX = "/desktop/";

HttpResponse notFound() { return plainAnswer(404); }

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
        if (i + 2 >= segment.size()) return std::nullopt;
        const int high = hexValue(segment[i + 1]);
        const int low = hexValue(segment[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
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
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        const auto segment = decodeSegment(relative.substr(start, end - start));
        if (!segment) return Resolution::Malformed;
        if (segment->empty() || *segment == "." || *segment == ".." ||
            segment->find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) {
            return Resolution::NotFound;
        }
        joined /= *segment;
        if (end == relative.size()) break;
        start = end + 1;
    }
    std::error_code ec;
    const fs::path real = fs::canonical(joined, ec);
    if (ec) return Resolution::NotFound;
    // Inside the folder: the root's own path and a separator come first.
    const std::string& rootText = root.native();
    const std::string& realText = real.native();
    if (realText.size() <= rootText.size() + 1 || !realText.starts_with(rootText) ||
        (rootText != "/" && realText[rootText.size()] != '/')) {
        return Resolution::NotFound;
    }
    if (!fs::is_regular_file(real, ec)) return Resolution::NotFound;
    file = real;
    return Resolution::Found;
}

// The part of a file that a Range header asks for.
struct ByteRange {
    std::uint64_t first = 0, length = 0;
};

// A whole decimal number of bytes, all of `text`.
std::optional<std::uint64_t> byteCount(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

enum class RangeAsked { Whole, Part, Unsatisfiable };

// What a Range header asks of a file of `size` bytes. One range, "bytes=a-b",
// "bytes=a-" or "bytes=-n", gives that part (cut at the file's end); a range
// that starts past the end, or an empty last part, cannot be given. Several
// ranges, another unit or a header that cannot be read get the whole file, as
// if the header were not there.
RangeAsked rangeAsked(std::string_view header, std::uint64_t size, ByteRange& range) {
    constexpr std::string_view UNIT = "bytes=";
    if (!header.starts_with(UNIT)) return RangeAsked::Whole;
    const std::string_view asked = header.substr(UNIT.size());
    const std::size_t dash = asked.find('-');
    if (dash == std::string_view::npos || asked.find(',') != std::string_view::npos) return RangeAsked::Whole;
    const std::string_view from = asked.substr(0, dash), to = asked.substr(dash + 1);
    if (from.empty()) {  // the last n bytes
        const auto last = byteCount(to);
        if (!last) return RangeAsked::Whole;
        if (*last == 0 || size == 0) return RangeAsked::Unsatisfiable;
        range.length = std::min(*last, size);
        range.first = size - range.length;
        return RangeAsked::Part;
    }
    const auto first = byteCount(from);
    const auto lastByte = to.empty() ? std::optional<std::uint64_t>(UINT64_MAX) : byteCount(to);
    if (!first || !lastByte || *lastByte < *first) return RangeAsked::Whole;
    if (*first >= size) return RangeAsked::Unsatisfiable;
    range.first = *first;
    range.length = std::min(*lastByte, size - 1) - *first + 1;
    return RangeAsked::Part;
}

// The file's time of change as HTTP writes dates, e.g. "Tue, 03 Jun 2025 08:00:00 GMT".
HttpResponse answer(const fs::path& root, const HttpRequest& request) {
    if (request.method != "GET" && request.method != "HEAD") {
        HttpResponse refusal = plainAnswer(405);
        refusal.headers.emplace_back("Allow", "GET, HEAD");
        return refusal;
    }
    const std::string_view path = std::string_view(request.target).substr(0, request.target.find('?'));
    fs::path file;
    switch (resolve(root, path.substr(RELEASE_FOLDER_PATH_PREFIX.size()), file)) {
        case Resolution::Malformed:
            return plainAnswer(400);
        case Resolution::NotFound:
            return notFound();
        case Resolution::Found:
            break;
    }
    // Opened without waiting (a FIFO put in place since would block the
    // loop), then checked again to be a regular file.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return notFound();
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return notFound();
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    const std::string modified = httpDate(status.st_mtime);
    // A download resumed with If-Range gets a part only of the file it began
    // with; a file changed since comes whole. A range is a GET's only: HEAD
    // describes the whole file.
    const std::string_view ifRange = request.header("If-Range");
    ByteRange part{0, size};
    const bool ranged = request.method == "GET" && (ifRange.empty() || ifRange == modified);
    const RangeAsked asked = ranged ? rangeAsked(request.header("Range"), size, part) : RangeAsked::Whole;
    if (asked == RangeAsked::Unsatisfiable) {
        ::close(fd);
        HttpResponse refusal = plainAnswer(416);
        refusal.headers.emplace_back("Accept-Ranges", "bytes");
        refusal.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return refusal;
    }
    HttpResponse response{asked == RangeAsked::Part ? 206 : 200,
                          {{"Content-Type", std::string(mediaTypeOf(file.filename().native()))},
                           {"Cache-Control", "no-cache"},
                           {"Accept-Ranges", "bytes"},
                           {"Last-Modified", modified}},
                          {},
                          std::make_shared<FileBody>(fd, part.first, part.length)};
    if (asked == RangeAsked::Part) {
        response.headers.emplace_back("Content-Range", "bytes " + std::to_string(part.first) + "-" +
                                                           std::to_string(part.first + part.length - 1) + "/" +
                                                           std::to_string(size));
    }
    return response;
}

}  // namespace

void routeReleaseFolder(PageServer& server, const std::optional<std::string>& folder) {
    if (!folder) {
        server.route(std::string(RELEASE_FOLDER_PATH_PREFIX),
                     [](HttpRequest, PendingAnswer pending) { pending.answer(notFound()); });
        return;
    }
    std::error_code ec;
    const fs::path root = fs::canonical(*folder, ec);
    if (ec || !fs::is_directory(root, ec)) {
        throw UserError("桌面版发布目录不存在或不是目录：“" + *folder + "”。");
    }
    server.route(std::string(RELEASE_FOLDER_PATH_PREFIX), [root](HttpRequest request, PendingAnswer pending) {
        pending.answer(answer(root, request));
    });
}

}  // namespace corvana::host
