// The release file on Windows: a C runtime descriptor over the file's handle.
#include "update/release_file.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "update/update_error.h"

namespace corvana::update {
namespace {

// Reads, measures, writes and flushes the release through the Win32 handle behind a C runtime
// descriptor, which handleOf looks up afresh on each call. Reads carry their own offset, while
// writes go on from the handle's current position, so successive writeRelease calls append. A
// failed system call ends in fail, which throws an UpdateError with the system's error number.
HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

[[noreturn]] void fail(const char* what) {
    throw UpdateError(std::string("cannot ") + what + " the downloaded release (error " +
                      std::to_string(GetLastError()) + ")");
}

}  // namespace

// Loops until `size` bytes are in or the file ends, so a result below `size` means the end of the
// file; blake2b512Of relies on this to stop.
std::size_t readReleaseAt(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
    const HANDLE file = handleOf(fd);
    std::size_t done = 0;
    while (done < size) {
        // Each read names its offset: what reads the release never depends on where a write left off.
        OVERLAPPED at{};
        const std::uint64_t where = offset + done;
        // The 64-bit offset goes in as two halves: 5 GiB (0x140000000) becomes Offset 0x40000000
        // and OffsetHigh 1.
        at.Offset = static_cast<DWORD>(where);
        at.OffsetHigh = static_cast<DWORD>(where >> 32);
        // ReadFile counts in 32 bits, so a larger request is split into reads of at most 1 GiB.
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(file, buffer + done, wanted, &got, &at)) {
            // With an explicit offset, reading at or past the end is reported as this error, not
            // as a success with 0 bytes.
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            fail("read");
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

std::uint64_t releaseFileSize(int fd) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handleOf(fd), &size)) fail("measure");
    return static_cast<std::uint64_t>(size.QuadPart);
}

void writeRelease(int fd, const char* data, std::size_t size) {
    const HANDLE file = handleOf(fd);
    for (std::size_t written = 0; written < size;) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - written, 1u << 30));
        if (!WriteFile(file, data + written, chunk, &n, nullptr)) fail("write");
        written += n;
    }
}

void syncRelease(int fd) {
    if (!FlushFileBuffers(handleOf(fd))) fail("flush");
}

}  // namespace corvana::update
