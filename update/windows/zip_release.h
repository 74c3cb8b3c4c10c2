#pragma once
// A release published as a zip archive holding its installer, read from the
// open, verified file over zlib. The archive is refused unless it holds
// exactly one installer (.exe or .msi) and every entry is harmless: no
// absolute name, drive or "..", no link, no encryption, no zip64, and the
// installer no larger than the largest download; its bytes must inflate to
// exactly the size and checksum the archive states (a bomb stops at the first
// byte too many). Nothing of an entry's name is ever used as a path.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace corvana::update {

struct ZipInstaller {
    std::string name;  // as the archive names it, for messages
    bool msi = false;
    bool deflated = false;  // else stored
    std::uint64_t dataOffset = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
};

// The one installer of the zip archive open at `release`. Throws UpdateError
// naming the entry and the reason otherwise.
ZipInstaller findZipInstaller(int release, std::uint64_t largestBytes);

// The installer's bytes, in order, to `write`. Throws UpdateError when they
// do not inflate to exactly the stated size and checksum.
void extractZipEntry(int release, const ZipInstaller& entry, const std::function<void(const char*, std::size_t)>& write);

}  // namespace corvana::update
