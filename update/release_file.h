#pragma once
// The downloaded release, by the descriptor it is held open with from its
// making to its use (download_folder.h): written as it arrives, flushed to
// disk, then read at offsets by the signature check and by whatever unpacks
// or starts it, so that the bytes checked are the bytes used. One backend per
// system: update/posix/release_file_posix.cpp, update/windows/release_file_windows.cpp.
#include <cstddef>
#include <cstdint>

namespace corvana::update {

// Up to `size` bytes from `offset` into `buffer`; fewer only at the end of the
// file. Throws UpdateError when the file cannot be read.
std::size_t readReleaseAt(int fd, char* buffer, std::size_t size, std::uint64_t offset);

// The file's size now. Throws UpdateError when it cannot be had.
std::uint64_t releaseFileSize(int fd);

// Appends all of `size` bytes at the file's position. Throws UpdateError.
void writeRelease(int fd, const char* data, std::size_t size);

// Waits until what was written is on disk. Throws UpdateError.
void syncRelease(int fd);

}  // namespace corvana::update
