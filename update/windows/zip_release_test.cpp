// The zip reader of releases on Windows against small archives made here, one
// per hostile form.
#include "update/windows/zip_release.h"

#include <fcntl.h>
#include <io.h>
#include <zlib.h>

#include <fstream>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "update/update_error.h"

namespace corvana::update {
namespace {

// One entry to be packed. The cases below fill it by position, so the order of the fields matters;
// the defaults describe an ordinary deflated regular file.
struct Entry {
    std::string name;
    std::string data;
    bool deflate = true;
    std::uint32_t unixMode = 0100644;    // the made-by host is Unix
    std::optional<std::uint32_t> size;   // the size the archive states, when it lies
    std::uint16_t flags = 0;
};

// Appends the lowest byte first, the order the reader expects: the value 20 in two bytes becomes
// 0x14 0x00.
void put(std::string& out, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) out += static_cast<char>(value >> (8 * i));
}

// Makes raw deflate data, matching the negative window bits the reader uses. deflateBound gives
// room for the worst case, so a single call with Z_FINISH completes the stream, and total_out then
// trims the unused space.
std::string deflated(const std::string& data) {
    z_stream s{};
    deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&s, data.size()), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// Lays out the local headers with their data, then the central directory, then the end record. The
// checksum and compressed size are always the real ones; only the stated size can be made false,
// and it goes into both headers alike.
std::string zip(const std::vector<Entry>& entries) {
    std::string file, directory;
    for (const Entry& e : entries) {
        const std::string body = e.deflate ? deflated(e.data) : e.data;
        const auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                                                          static_cast<uInt>(e.data.size())));
        const std::uint32_t size = e.size.value_or(static_cast<std::uint32_t>(e.data.size()));
        // Taken before the local header is appended, so it is the header's own position, which the
        // directory record points back to.
        const std::uint32_t offset = static_cast<std::uint32_t>(file.size());
        put(file, 0x04034b50, 4);
        put(file, 20, 2);
        put(file, e.flags, 2);
        put(file, e.deflate ? 8 : 0, 2);
        put(file, 0, 4);
        put(file, crc, 4);
        put(file, static_cast<std::uint32_t>(body.size()), 4);
        put(file, size, 4);
        put(file, static_cast<std::uint32_t>(e.name.size()), 2);
        put(file, 0, 2);
        file += e.name + body;
        put(directory, 0x02014b50, 4);
        // The high byte 3 names Unix as the made-by host, without which the reader would not look
        // at the mode for a link.
        put(directory, 3 << 8 | 20, 2);
        put(directory, 20, 2);
        put(directory, e.flags, 2);
        put(directory, e.deflate ? 8 : 0, 2);
        put(directory, 0, 4);
        put(directory, crc, 4);
        put(directory, static_cast<std::uint32_t>(body.size()), 4);
        put(directory, size, 4);
        put(directory, static_cast<std::uint32_t>(e.name.size()), 2);
        put(directory, 0, 6);  // the extra field's, the comment's length, the disk
        put(directory, 0, 2);  // internal attributes
        // The mode goes in the upper half, where the reader looks for it, which leaves the lower
        // half, with the reparse bit, zero.
        put(directory, e.unixMode << 16, 4);
        put(directory, offset, 4);
        directory += e.name;
    }
    const std::uint32_t directoryOffset = static_cast<std::uint32_t>(file.size());
    file += directory;
    put(file, 0x06054b50, 4);
    put(file, 0, 4);
    put(file, static_cast<std::uint32_t>(entries.size()), 2);
    put(file, static_cast<std::uint32_t>(entries.size()), 2);
    put(file, static_cast<std::uint32_t>(directory.size()), 4);
    put(file, directoryOffset, 4);
    // A comment length of zero makes the end record the last 22 bytes of the file.
    put(file, 0, 2);
    return file;
}

// Every instance uses the same file name, so two must not be alive at once; extracted() closes its
// own before it returns or throws.
struct OpenFile {
    int fd = -1;
    explicit OpenFile(const std::string& bytes) {
        const std::string name = "zip_release.tmp";
        // The temporary stream is destroyed at the end of this statement, so the bytes are flushed
        // and the file closed before it is opened for reading.
        std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
        // Binary mode keeps the C runtime from translating line ends or stopping at a Ctrl-Z byte
        // in the archive.
        fd = _open(name.c_str(), _O_RDONLY | _O_BINARY);
    }
    ~OpenFile() { _close(fd); }
};

// Runs both steps as an update would, so a case may fail in either one. The default limit is 1
// MiB: the 2 MiB entry fails in the search, while the bomb states 1000 bytes, passes that limit
// and is stopped on its first inflated piece.
std::string extracted(const std::string& archive, std::uint64_t largest = 1 << 20) {
    OpenFile open(archive);
    const ZipInstaller entry = findZipInstaller(open.fd, largest);
    std::string out;
    extractZipEntry(open.fd, entry, [&](const char* data, std::size_t size) { out.append(data, size); });
    return out;
}

// At 200021 bytes it is longer than the reader's 64 KiB input buffer, so the stored form takes
// four reads. The distinct ending gives the checksum test a place to damage.
const std::string PROGRAM = "MZ" + std::string(200000, 'x') + "the installer's end";

TEST(ZipRelease, GivesTheOneInstallerStoredOrDeflatedBesideOtherFiles) {
    EXPECT_EQ(extracted(zip({{"readme.txt", "notes"}, {"corvana_1.2.0_x64-setup.exe", PROGRAM}})), PROGRAM);
    EXPECT_EQ(extracted(zip({{"Setup.EXE", PROGRAM, false}})), PROGRAM);
    // The folder entry comes first and must be passed over because of its trailing slash, not
    // taken as an installer or refused.
    OpenFile msi(zip({{"folder/", ""}, {"folder/corvana.msi", "package"}}));
    EXPECT_TRUE(findZipInstaller(msi.fd, 1 << 20).msi);
}

TEST(ZipRelease, RefusesHostileArchives) {
    const struct {
        const char* what;
        std::string archive;
        const char* error;
    } cases[] = {
        {"traversal", zip({{"../setup.exe", PROGRAM}}), "leaves the archive"},
        {"traversal with backslashes", zip({{"a\\..\\..\\setup.exe", PROGRAM}}), "leaves the archive"},
        {"absolute name", zip({{"/tmp/setup.exe", PROGRAM}}), "absolute"},
        {"drive", zip({{"C:setup.exe", PROGRAM}}), "drive"},
        {"symbolic link", zip({{"setup.exe", "target.exe", true, 0120777}}), "link"},
        {"link beside the installer", zip({{"lib", "/etc", true, 0120777}, {"setup.exe", PROGRAM}}), "link"},
        {"two installers", zip({{"a.exe", PROGRAM}, {"b.msi", "package"}}), "second installer"},
        {"no installer", zip({{"readme.txt", "notes"}}), "no .exe or .msi"},
        {"bomb stating a small size", zip({{"setup.exe", std::string(5'000'000, 'a'), true, 0100644, 1000}}),
         "more than its stated size"},
        {"larger than the largest download", zip({{"setup.exe", std::string(2 << 20, 'a')}}), "larger than the largest"},
        {"encrypted", zip({{"setup.exe", PROGRAM, true, 0100644, std::nullopt, 1}}), "encrypted"},
        {"not a zip archive", "PK\x03\x04" + std::string(100, 'x'), "no central directory"},
    };
    // Each case must fail for its own reason, so the message is compared as well as the type. The
    // last archive is 104 bytes long, enough to pass the minimum size and reach the search for the
    // end record.
    for (const auto& c : cases) {
        try {
            extracted(c.archive);
            // Records a failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.what;
        } catch (const UpdateError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST(ZipRelease, RefusesDataThatDoesNotMatchItsChecksum) {
    // Stored rather than deflated, so the text can be found in the archive as it stands and the
    // damage leaves both sizes right.
    std::string archive = zip({{"setup.exe", PROGRAM, false}});
    // Flips the lowest bit of the first letter, turning "t" into "u", so that only the checksum
    // can tell.
    archive[archive.find("the installer's end")] ^= 1;
    EXPECT_THROW(extracted(archive), UpdateError);
}

}  // namespace
}  // namespace corvana::update
