#include "host/csv_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "host/cli.h"
#include "intake/decode.h"
#include "intake/user_error.h"

namespace corvana::cli {
namespace {

// Closes the file on every way out.
class OpenFile {
public:
    explicit OpenFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Bytes read into p, at most n: 0 at the end of the file, -1 on an error.
ssize_t readSome(int fd, char* p, std::size_t n) {
    for (;;) {
        const ssize_t got = ::read(fd, p, n);
        if (got >= 0 || errno != EINTR) return got;
    }
}

// Fills `out`, sized for the bytes still expected, from `at` on, then reads
// whatever the file holds beyond that: a file that grew since its size was
// taken, or one without a size (a pipe). False on a read error.
bool readToEnd(int fd, std::string& out, std::size_t at) {
    for (;;) {
        while (at < out.size()) {
            const ssize_t got = readSome(fd, out.data() + at, out.size() - at);
            if (got < 0) return false;
            if (got == 0) {
                out.resize(at);  // the file is shorter than it was
                return true;
            }
            at += static_cast<std::size_t>(got);
        }
        char more[64 * 1024];
        const ssize_t got = readSome(fd, more, sizeof more);
        if (got <= 0) return got == 0;
        out.append(more, static_cast<std::size_t>(got));
        at = out.size();
    }
}

}  // namespace

// The whole file goes into one buffer of its exact size, which becomes the
// table's text: a leading UTF-8 byte-order mark is read apart and left out,
// so that the text never has to be moved to drop it.
CsvTable readCsvFile(const std::string& path) {
    const std::string unreadable = "无法读取文件：" + path;
    const OpenFile file(path);
    if (file.fd() < 0) throw UserError(unreadable);
    struct stat info {};
    const bool sized = ::fstat(file.fd(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
    const std::size_t size = sized ? static_cast<std::size_t>(info.st_size) : 0;

    char head[UTF8_BYTE_ORDER_MARK.size()];
    std::size_t headSize = 0;
    while (headSize < sizeof head) {
        const ssize_t got = readSome(file.fd(), head + headSize, sizeof head - headSize);
        if (got < 0) throw UserError(unreadable);
        if (got == 0) break;
        headSize += static_cast<std::size_t>(got);
    }
    const bool afterMark = std::string_view(head, headSize) == UTF8_BYTE_ORDER_MARK;

    // The bytes after the head, as far as the file's size tells.
    const std::size_t rest = size > headSize ? size - headSize : 0;
    std::string bytes;
    bytes.reserve((afterMark ? 0 : headSize) + rest);
    if (!afterMark) bytes.append(head, headSize);
    const std::size_t at = bytes.size();
    bytes.resize(at + rest);
    if (!readToEnd(file.fd(), bytes, at)) throw UserError(unreadable);

    std::string text = afterMark ? decodeCsvBytesAfterUtf8Mark(std::move(bytes)) : decodeCsvBytes(std::move(bytes));
    return parseCsv(std::move(text), baseName(path));
}

}  // namespace corvana::cli
