/*
 * Finds the single .exe or .msi in a zip archive and streams out its bytes, in two steps linked by
 * the ZipInstaller passed from one to the other. The search runs backwards: the end record in the
 * file's tail gives the central directory, whose records are checked in turn, and the chosen
 * record leads to its local header and data. Extraction relies on those offsets and sizes without
 * reading the headers again, so it needs the ZipInstaller that findZipInstaller returned for the
 * same file. A rule that is broken ends in an UpdateError.
 */
#include "update/windows/zip_release.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "update/release_file.h"
#include "update/update_error.h"

namespace corvana::update {
namespace {

constexpr std::uint32_t LOCAL_HEADER = 0x04034b50;
constexpr std::uint32_t CENTRAL_HEADER = 0x02014b50;
constexpr std::uint32_t END_OF_DIRECTORY = 0x06054b50;
constexpr std::size_t END_SIZE = 22;
// The end record's comment length is a 16-bit field, so that record starts at most 22 + 65535
// bytes before the end of the file.
constexpr std::size_t LONGEST_COMMENT = 0xFFFF;
constexpr std::size_t CENTRAL_SIZE = 46;
constexpr std::size_t LOCAL_SIZE = 30;
constexpr std::uint32_t UNIX_HOST = 3;
// The type bits of a Unix mode, in octal: a link's 0120777 masked with this gives 0120000, a
// regular file's 0100644 gives 0100000.
constexpr std::uint32_t UNIX_TYPE_MASK = 0170000;
constexpr std::uint32_t UNIX_LINK = 0120000;
constexpr std::uint32_t DOS_REPARSE_POINT = 0x400;

// Reads a little-endian number of up to 4 bytes, last byte first: 0x14 0x00 gives 20. It checks no
// bounds, so callers make sure beforehand that the field lies within `bytes`.
std::uint32_t le(const std::string& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// A short read throws rather than returning fewer bytes, which lets callers index fixed header
// offsets in the result.
std::string readExactly(int release, std::uint64_t offset, std::size_t size) {
    std::string bytes(size, '\0');
    if (readReleaseAt(release, bytes.data(), size, offset) != size) throw UpdateError("the zip archive is cut short");
    return bytes;
}

[[noreturn]] void refuse(const std::string& name, const std::string& why) {
    throw UpdateError("the zip archive's entry \"" + name + "\" is refused: " + why);
}

// No absolute name, drive, stream or ".." component, with either separator.
void requirePlainName(const std::string& name) {
    if (name.empty()) refuse(name, "it has no name");
    if (name.front() == '/' || name.front() == '\\') refuse(name, "its name is absolute");
    if (name.find(':') != std::string::npos) refuse(name, "its name names a drive or a stream");
    if (name.find('\0') != std::string::npos) refuse(name, "its name holds a NUL character");
    std::size_t start = 0;
    // Looks at each component between separators. The bound is <= so that start may equal the size
    // after a trailing separator, giving an empty last component. "a\..\b" is refused at its
    // second component, while "a..b" passes because only a component that is exactly ".." counts.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) refuse(name, "its name leaves the archive");
        start = end + 1;
    }
}

std::string lowerExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.find_last_of("/\\");
    // A dot before the last separator belongs to a folder: "a.exe/readme" has no extension, while
    // "Setup.EXE" gives ".exe".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = name.substr(dot);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

}  // namespace

ZipInstaller findZipInstaller(int release, std::uint64_t largestBytes) {
    const std::uint64_t fileSize = releaseFileSize(release);
    if (fileSize < END_SIZE) throw UpdateError("the zip archive is cut short");
    const std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, END_SIZE + LONGEST_COMMENT));
    const std::string tail = readExactly(release, fileSize - tailSize, tailSize);
    std::size_t end = std::string::npos;
    // Scans from the last place where an end record fits down to the start of the tail. The
    // signature alone could also turn up inside the comment, so the record's comment must end
    // exactly at the end of the file too. With no comment the first position tried matches.
    for (std::size_t at = tailSize - END_SIZE + 1; at-- > 0;) {
        if (le(tail, at, 4) == END_OF_DIRECTORY && at + END_SIZE + le(tail, at + 20, 2) == tailSize) {
            end = at;
            break;
        }
    }
    if (end == std::string::npos) throw UpdateError("the zip archive has no central directory");
    const std::uint32_t entries = le(tail, end + 10, 2);
    const std::uint32_t directorySize = le(tail, end + 12, 4);
    const std::uint32_t directoryOffset = le(tail, end + 16, 4);
    if (le(tail, end + 4, 2) != 0 || le(tail, end + 6, 2) != 0 || entries != le(tail, end + 8, 2)) {
        throw UpdateError("the zip archive spans several disks");
    }
    // `end` is an index into the tail, so fileSize - tailSize + end is the record's place in the
    // file, and the directory must finish before it. The sum is made in 64 bits because two 32-bit
    // values could wrap, and the test comes before the read so that a false size cannot ask for
    // more memory than the file is long.
    if (std::uint64_t(directoryOffset) + directorySize > fileSize - tailSize + end) {
        throw UpdateError("the zip archive's central directory lies outside it");
    }
    const std::string directory = readExactly(release, directoryOffset, directorySize);

    std::optional<ZipInstaller> found;
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < entries; ++i) {
        // The fixed part must fit before le reads from it; the lengths it holds are then checked
        // in turn before the name is taken.
        if (at + CENTRAL_SIZE > directory.size() || le(directory, at, 4) != CENTRAL_HEADER) {
            throw UpdateError("the zip archive's central directory is damaged");
        }
        const std::uint32_t madeBy = le(directory, at + 4, 2) >> 8;
        const std::uint32_t flags = le(directory, at + 8, 2);
        const std::uint32_t method = le(directory, at + 10, 2);
        const std::uint32_t crc = le(directory, at + 16, 4);
        const std::uint32_t compressed = le(directory, at + 20, 4);
        const std::uint32_t size = le(directory, at + 24, 4);
        const std::size_t nameLength = le(directory, at + 28, 2);
        const std::size_t extraLength = le(directory, at + 30, 2);
        const std::size_t commentLength = le(directory, at + 32, 2);
        const std::uint32_t external = le(directory, at + 38, 4);
        const std::uint32_t localOffset = le(directory, at + 42, 4);
        if (at + CENTRAL_SIZE + nameLength + extraLength + commentLength > directory.size()) {
            throw UpdateError("the zip archive's central directory is damaged");
        }
        const std::string name = directory.substr(at + CENTRAL_SIZE, nameLength);
        at += CENTRAL_SIZE + nameLength + extraLength + commentLength;

        requirePlainName(name);
        // The upper 16 bits of the external attributes are a Unix mode only when the made-by host
        // is Unix. The reparse bit is in the lower half and is tested whatever the host.
        if ((madeBy == UNIX_HOST && ((external >> 16) & UNIX_TYPE_MASK) == UNIX_LINK) || (external & DOS_REPARSE_POINT)) {
            refuse(name, "it is a link");
        }
        if (flags & 1) refuse(name, "it is encrypted");
        // Zip64 marks a field whose real value is held in the extra field with all ones, so such a
        // value is not a usable size or offset.
        if (compressed == 0xFFFFFFFF || size == 0xFFFFFFFF || localOffset == 0xFFFFFFFF) {
            refuse(name, "it needs zip64, which is not read");
        }
        const std::string extension = lowerExtension(name);
        // Entries other than installers are skipped only here, after the name, link, encryption
        // and zip64 rules, so a bad entry beside the installer still refuses the archive. back()
        // needs a name that is not empty, which requirePlainName has ensured.
        if (name.back() == '/' || (extension != ".exe" && extension != ".msi")) continue;
        if (found) refuse(name, "the archive holds a second installer, \"" + found->name + "\"");
        if (method != 0 && method != Z_DEFLATED) refuse(name, "its compression method is not read");
        if (size > largestBytes) refuse(name, "it is larger than the largest download");

        const std::string local = readExactly(release, localOffset, LOCAL_SIZE);
        if (le(local, 0, 4) != LOCAL_HEADER) refuse(name, "its local header is missing");
        ZipInstaller entry;
        entry.name = name;
        entry.msi = extension == ".msi";
        entry.deflated = method == Z_DEFLATED;
        // The data follows the local header's own name and extra field, whose lengths are read
        // from there because the local extra field may differ from the central one. With a header
        // at 0, a 9-byte name and no extra field, the data starts at 30 + 9 = 39.
        entry.dataOffset = std::uint64_t(localOffset) + LOCAL_SIZE + le(local, 26, 2) + le(local, 28, 2);
        entry.compressedSize = compressed;
        entry.size = size;
        entry.crc32 = crc;
        if (entry.dataOffset + compressed > fileSize) refuse(name, "its data lies outside the archive");
        if (!entry.deflated && compressed != size) refuse(name, "its stored size does not match");
        found = entry;
    }
    if (!found) throw UpdateError("the zip archive holds no .exe or .msi installer");
    return *found;
}

// Bytes reach `write` piece by piece, before the checksum over the whole is known. When this
// throws, the caller must discard whatever it has been given.
void extractZipEntry(int release, const ZipInstaller& entry,
                     const std::function<void(const char*, std::size_t)>& write) {
    z_stream stream{};
    // Negative window bits select raw deflate, the form zip entries hold, without a zlib header or
    // trailer.
    if (entry.deflated && inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw UpdateError("cannot start zlib");
    // Frees zlib's state on every way out, including a throw from `write`; it stays off for a
    // stored entry, whose stream was never initialised.
    struct End {
        z_stream* s;
        bool on;
        ~End() {
            if (on) inflateEnd(s);
        }
    } end{&stream, entry.deflated};
    std::vector<char> in(64 * 1024), out(256 * 1024);
    std::uint64_t read = 0, produced = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto emit = [&](const char* data, std::size_t size) {
        // `produced` never exceeds entry.size, so the subtraction cannot wrap, and the piece is
        // refused before any of it is written.
        if (size > entry.size - produced) refuse(entry.name, "it inflates to more than its stated size");
        produced += size;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size));
        write(data, size);
    };
    bool finished = !entry.deflated && entry.compressedSize == 0;
    while (read < entry.compressedSize) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(in.size(), entry.compressedSize - read));
        const std::size_t got = readReleaseAt(release, in.data(), want, entry.dataOffset + read);
        if (got != want) throw UpdateError("the zip archive is cut short");
        read += got;
        if (!entry.deflated) {
            emit(in.data(), got);
            continue;
        }
        stream.next_in = reinterpret_cast<Bytef*>(in.data());
        stream.avail_in = static_cast<uInt>(got);
        // Until this input is used up and no output waits in zlib (a full buffer).
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = static_cast<uInt>(out.size());
            const int status = inflate(&stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                refuse(entry.name, "its data does not inflate");
            }
            emit(out.data(), out.size() - stream.avail_out);
            if (status == Z_STREAM_END) finished = true;
            // Z_BUF_ERROR only means that no progress was possible. It comes up when the output
            // was filled exactly as the input ran out: the loop goes round once more, finds
            // nothing waiting, and goes on to the next input.
            if (status == Z_BUF_ERROR) break;
        } while (!finished && (stream.avail_in > 0 || stream.avail_out == 0));
    }
    if (!entry.deflated) finished = true;
    // A deflate stream that never reached its end mark is refused here, as are too few bytes or a
    // wrong checksum.
    if (!finished || produced != entry.size || crc != entry.crc32) {
        refuse(entry.name, "its data does not match its stated size and checksum");
    }
}

}  // namespace corvana::update
