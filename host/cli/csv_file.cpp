#include "host/cli/csv_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

#include "host/cli/cli.h"
#include "intake/file_bytes.h"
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

// The whole of what the file holds (a pipe, say, which has no size). False
// on a read error.
bool readToEnd(int fd, std::string& out) {
    char more[64 * 1024];
    for (;;) {
        const ssize_t got = readSome(fd, more, sizeof more);
        if (got <= 0) return got == 0;
        out.append(more, static_cast<std::size_t>(got));
    }
}

// A mapped file that another program cuts short while the report is made
// takes its missing pages away, and reading them raises SIGBUS. The program
// then ends with a message instead of a crash.
constexpr std::string_view FILE_CHANGED_MESSAGE = "读取过程中文件被其他程序改动，请重新运行。\n";

void onBusError(int) {
    [[maybe_unused]] const ssize_t written =
        ::write(STDERR_FILENO, FILE_CHANGED_MESSAGE.data(), FILE_CHANGED_MESSAGE.size());
    ::_exit(1);
}

void catchBusErrors() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = onBusError;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, nullptr);
    });
}

// The file's pages, mapped read-only: they are the page cache's own pages,
// so a file that is already in memory is neither copied nor given fresh
// memory, and as nothing writes to them no page is ever copied on write
// (which would cost every thread of the process a flush of its address
// cache). Null when the file cannot be mapped.
std::shared_ptr<const void> mapFile(int fd, std::size_t size) {
    void* pages = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (pages == MAP_FAILED) return nullptr;
    return std::shared_ptr<const void>(pages, [size](const void* p) { ::munmap(const_cast<void*>(p), size); });
}

}  // namespace

CsvTable readCsvFile(const std::string& path) {
    const std::string unreadable = "无法读取文件：" + path;
    const OpenFile file(path);
    if (file.fd() < 0) throw UserError(unreadable);
    struct stat info {};
    if (::fstat(file.fd(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        const auto size = static_cast<std::size_t>(info.st_size);
        if (std::shared_ptr<const void> pages = mapFile(file.fd(), size)) {
            catchBusErrors();
            const char* bytes = static_cast<const char*>(pages.get());
            return parseCsvFile(TextBuffer(bytes, size, std::move(pages)), baseName(path));
        }
    }
    std::string bytes;
    if (!readToEnd(file.fd(), bytes)) throw UserError(unreadable);
    return parseCsvFile(TextBuffer(std::move(bytes)), baseName(path));
}

}  // namespace corvana::cli
