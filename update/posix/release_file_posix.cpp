// The release file on Linux: a plain descriptor, read with pread.
#include "update/release_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "update/update_error.h"

namespace corvana::update {
namespace {

// Takes the reason from errno, so it must run straight after the failed call, before another call
// can change errno.
[[noreturn]] void fail(const char* what) {
    throw UpdateError(std::string("cannot ") + what + " the downloaded release: " + std::strerror(errno));
}

}  // namespace

// pread may return fewer bytes than asked, so the loop goes on until `size` is reached or the file
// ends. Asked for 10 bytes at offset 95 of a 100-byte file, it returns 5. The descriptor's own
// position does not move.
std::size_t readReleaseAt(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("read");
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::uint64_t releaseFileSize(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) fail("measure");
    return static_cast<std::uint64_t>(info.st_size);
}

// Writes at the descriptor's current position; a failure part way leaves the bytes before it
// written.
void writeRelease(int fd, const char* data, std::size_t size) {
    for (std::size_t written = 0; written < size;) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("write");
        written += static_cast<std::size_t>(n);
    }
}

// write() may return with the data still in the system's cache; fsync waits for the disk.
void syncRelease(int fd) {
    if (::fsync(fd) != 0) fail("flush");
}

}  // namespace corvana::update
