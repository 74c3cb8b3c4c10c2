/*
 * Holds the check's answer, a trusted comment or a refusal, against signatures made by the
 * minisign program itself. The fixture makes one temporary folder with two key pairs for all its
 * tests; sign returns a signature file as base64 text, withLine and withSignatureBytes alter such
 * a text, and verify runs the check on given bytes. The same file names in the folder are written
 * again and again, so each signature is read into memory before the next is made. The tests
 * without the fixture need only a fixed public key.
 */
#include "update/minisign_verify.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sodium.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_support/read_file.h"
#include "update/update_error.h"

namespace corvana::update {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string base64(std::string_view bytes) {
    // The macro counts the terminating zero that sodium_bin2base64 writes: 3 bytes need 5 places,
    // 4 of them text.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.pop_back();  // the terminating zero
    return text;
}

std::string unbase64(std::string_view text) {
    // The most that padded text of this length can hold. Four characters ending in two padding
    // signs reserve 3 bytes but give 1, so the string is cut to the decoded length afterwards.
    std::string bytes(text.size() / 4 * 3, '\0');
    std::size_t length = 0;
    EXPECT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                                nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
              0);
    bytes.resize(length);
    return bytes;
}

// Input comes from /dev/null, so a command that asks a question cannot hang the tests. A failed
// ASSERT_EQ leaves only this function: the caller goes on, with the failure recorded.
void run(const std::string& command) {
    ASSERT_EQ(std::system((command + " </dev/null >/dev/null 2>&1").c_str()), 0) << command;
}

// `bytes` in the fresh file `file`, open for reading and
// writing, and closed when the object ends.
struct OpenBytes {
    OpenBytes(const fs::path& file, std::string_view bytes) {
        // The stream is a temporary inside writeFile, so the bytes are flushed and the file closed
        // before it is opened again here.
        writeFile(file, bytes);
        fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    }
    ~OpenBytes() { ::close(fd); }
    int fd;
};

// Two key pairs made by Debian's minisign in a temporary folder, and files
// signed with them by minisign itself.
class MinisignVerify : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // mkdtemp replaces the X's in place, so pattern must be a writable string and holds the
        // real folder name only after the call. folder_ is set after that, and stays null if the
        // call fails.
        std::string pattern = (fs::temp_directory_path() / "corvana-minisign-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = new fs::path(pattern);
        for (const char* name : {"update", "other"}) {
            // The -W option makes secret keys without a password, which lets sign run later with
            // no input.
            run(std::string(CORVANA_MINISIGN) + " -G -W -p '" + (*folder_ / name).string() + ".pub' -s '" +
                (*folder_ / name).string() + ".key'");
        }
    }
    static void TearDownTestSuite() {
        // The folder is null when the set-up stopped before making it; there is then nothing to
        // remove.
        if (!folder_) return;
        fs::remove_all(*folder_);
        delete folder_;
        folder_ = nullptr;
    }

    static std::string publicKeyText(const char* name) {
        return base64(test_support::readFile(*folder_ / (std::string(name) + ".pub")));
    }

    // The base64 of minisign's signature of `bytes` with the key `name`
    // ("ED", or "Ed" when `legacy`).
    static std::string sign(std::string_view bytes, const char* name, bool legacy, const std::string& trustedComment) {
        // Every call writes over the same file and the same .minisig beside it. That is fine
        // because the result is returned as text, and it keeps these writes away from the file
        // named download that the checks open.
        const fs::path file = *folder_ / "installer.tar";
        writeFile(file, bytes);
        run(std::string(CORVANA_MINISIGN) + " -S" + (legacy ? " -l" : "") + " -s '" +
            (*folder_ / name).string() + ".key' -m '" + file.string() + "' -x '" + file.string() + ".minisig' -t '" +
            trustedComment + "'");
        return base64(test_support::readFile(file.string() + ".minisig"));
    }

    // The check of `bytes` as a downloaded file, whatever its signature's form.
    static std::string verify(std::string_view bytes, const std::string& signature, const MinisignPublicKey& key) {
        OpenBytes file(*folder_ / "download", bytes);
        // The limit is the file's own size, so a legacy signature is not refused for size here;
        // the limit has a test of its own.
        return verifyMinisignFile(file.fd, signature, key, bytes.size());
    }

    // Static because the suite's set-up and tear-down are static and run once, around all the
    // tests that share the keys.
    static fs::path* folder_;
};
fs::path* MinisignVerify::folder_ = nullptr;

// The signature file inside `signatureBase64` with its line `index` replaced.
std::string withLine(const std::string& signatureBase64, std::size_t index, const std::string& line) {
    std::istringstream in(unbase64(signatureBase64));
    std::string result, current;
    for (std::size_t i = 0; std::getline(in, current); ++i) result += (i == index ? line : current) + "\n";
    return base64(result);
}

// The signature line of `signatureBase64` with its bytes from `offset` replaced by `bytes`.
std::string withSignatureBytes(const std::string& signatureBase64, std::size_t offset, std::string_view bytes) {
    std::istringstream in(unbase64(signatureBase64));
    std::string line;
    std::getline(in, line);
    // The second getline overwrites the untrusted comment read by the first, leaving the signature
    // line.
    std::getline(in, line);
    std::string decoded = unbase64(line);
    // The decoded line starts with 2 bytes of algorithm and 8 of key id, so offset 0 changes the
    // algorithm and offset 2 the key id. As many bytes are taken out as put in, which keeps the
    // line's length right.
    decoded.replace(offset, bytes.size(), bytes);
    return withLine(signatureBase64, 1, base64(decoded));
}

TEST_F(MinisignVerify, OnlyGenuineSignaturesOfTheUpdateKeyVerify) {
    const auto key = decodeMinisignPublicKey(publicKeyText("update"));
    ASSERT_TRUE(key);
    std::string installer(100'000, '\0');
    // Only the low byte is kept: i = 251 gives 1757 + 1 = 1758, stored as 222. The i / 251 term
    // keeps the content from simply repeating every 256 bytes.
    for (std::size_t i = 0; i < installer.size(); ++i) installer[i] = char(i * 7 + i / 251);
    std::string changed = installer;
    changed[54'321] ^= 0x01;

    // Both forms are signed over the same bytes, so that the cases below can swap their labels: a
    // signature over the hash must not pass as one over the file, nor the other way round.
    const std::string prehashed = sign(installer, "update", false, "corvana 1.2.0");
    const std::string legacy = sign(installer, "update", true, "corvana 1.2.0 legacy");
    const std::string otherKey = sign(installer, "other", false, "corvana 1.2.0");
    const std::string otherKeyLegacy = sign(installer, "other", true, "corvana 1.2.0");
    // The id as the eight raw bytes of the key line. Written into the other key's signature, it
    // gets past the comparison of key ids, so that the refusal has to come from the signature
    // itself.
    const std::string ourId(reinterpret_cast<const char*>(key->keyId.data()), key->keyId.size());

    // The file is only a view, into installer or changed, which both outlive the table.
    const struct {
        std::string name;
        std::string_view file;
        std::string signature;
        std::string outcome;  // the trusted comment, or the start of the refusal
    } cases[] = {
        {"prehashed (ED)", installer, prehashed, "corvana 1.2.0"},
        {"legacy (Ed)", installer, legacy, "corvana 1.2.0 legacy"},
        {"CRLF line endings", installer, base64([&] {
             const std::string lf = unbase64(prehashed);
             std::string text;
             // Each newline becomes two characters. The expected comment has no carriage return at
             // its end, so the reader has to drop it, also from the text that the global signature
             // covers.
             for (char c : lf) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return text;
         }()),
         "corvana 1.2.0"},
        {"file changed by one byte (ED)", changed, prehashed, "the update's file does not match its signature"},
        {"file changed by one byte (Ed)", changed, legacy, "the update's file does not match its signature"},
        {"file cut short", std::string_view(installer).substr(0, installer.size() - 1), prehashed,
         "the update's file does not match its signature"},
        {"another key", installer, otherKey, "the update was signed with key "},
        {"another key, legacy", installer, otherKeyLegacy, "the update was signed with key "},
        {"another key claiming our key id", installer, withSignatureBytes(otherKey, 2, ourId),
         "the update's file does not match its signature"},
        {"ED relabelled Ed", installer, withSignatureBytes(prehashed, 0, "Ed"),
         "the update's file does not match its signature"},
        {"Ed relabelled ED", installer, withSignatureBytes(legacy, 0, "ED"),
         "the update's file does not match its signature"},
        {"unknown algorithm", installer, withSignatureBytes(prehashed, 0, "Xy"),
         "the update's signature uses an unknown algorithm"},
        {"changed trusted comment", installer, withLine(prehashed, 2, "trusted comment: corvana 9.9.9"),
         "the update signature's trusted comment does not match its global signature"},
        {"trusted comment of another signature", installer, withLine(legacy, 2, "trusted comment: corvana 1.2.0"),
         "the update signature's trusted comment does not match its global signature"},
        {"changed untrusted comment", installer, withLine(prehashed, 0, "untrusted comment: anything"),
         "corvana 1.2.0"},
        {"no trusted comment line", installer, withLine(prehashed, 2, "corvana 1.2.0"),
         "the update's signature is not a minisign signature file"},
        {"garbage base64", installer, "!!not base64!!", "the update's signature is not base64 text"},
        {"base64 without padding", installer, prehashed.substr(0, prehashed.find('=')),
         "the update's signature is not base64 text"},
        {"empty", installer, "", "the update's signature is not a minisign signature file"},
        {"the public key instead", installer, publicKeyText("update"),
         "the update's signature is not a minisign signature file"},
        {"a base64 text", installer, base64("hello, world\n"), "the update's signature is not a minisign signature file"},
        {"signature line cut short", installer, withLine(prehashed, 1, "RUQ="),
         "the update's signature is not a minisign signature file"},
        {"global signature line missing", installer, [&] {
             std::istringstream in(unbase64(prehashed));
             std::string text, line;
             // Stops after three lines, which leaves out the fourth, the global signature.
             for (int i = 0; i < 3 && std::getline(in, line); ++i) text += line + "\n";
             return base64(text);
         }(),
         "the update's signature is not a minisign signature file"},
    };
    for (const auto& c : cases) {
        try {
            const std::string comment = verify(c.file, c.signature, *key);
            // A case meant to be refused fails here if it verifies, since its outcome is a refusal
            // text and no trusted comment. A case meant to verify fails in the handler below in
            // the same way.
            EXPECT_EQ(comment, c.outcome) << c.name << ": verified";
        } catch (const UpdateError& e) {
            // Only the start is compared, because the refusal of another key goes on with the key
            // ids.
            EXPECT_TRUE(std::string(e.what()).starts_with(c.outcome)) << c.name << ": " << e.what();
        }
    }
}

TEST_F(MinisignVerify, TheRefusalOfAnotherKeyNamesBothKeyIds) {
    const auto key = decodeMinisignPublicKey(publicKeyText("update"));
    ASSERT_TRUE(key);
    // The ids named in the key files' comments, which minisign writes without
    // leading zeros; the refusal writes all 16 digits.
    const auto idOf = [](const char* name) {
        const std::string pub = test_support::readFile(*folder_ / (std::string(name) + ".pub"));
        // 11 is the length of the searched text, so start is the first digit of the id, which runs
        // to the end of the line.
        const std::size_t start = pub.find("public key ") + 11;
        const std::string id = pub.substr(start, pub.find('\n') - start);
        // An id written with 14 digits gets two zeros in front.
        return std::string(16 - id.size(), '0') + id;
    };
    const std::string otherId = idOf("other");
    const std::string ourId = idOf("update");
    try {
        verify("x", sign("x", "other", false, "c"), *key);
        ADD_FAILURE() << "verified";
    } catch (const UpdateError& e) {
        // The whole text is compared, so the order of the ids counts too: the signing key first,
        // the update key second.
        EXPECT_EQ(std::string(e.what()),
                  "the update was signed with key " + otherId + ", not with the update key " + ourId);
    }
}

TEST_F(MinisignVerify, AnOpenFileIsCheckedInChunksAsTheWholeFileIs) {
    const auto key = decodeMinisignPublicKey(publicKeyText("update"));
    ASSERT_TRUE(key);
    const fs::path path = *folder_ / "download";
    // Sizes around the chunks the check reads (256 KiB), and beyond a few of them.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{262'143}, std::size_t{262'144},
                                   std::size_t{262'145}, std::size_t{1'048'579}}) {
        std::string bytes(size, '\0');
        // Without i / 4093 the content would repeat every 256 bytes and all full chunks would be
        // equal, hiding a chunk read twice or out of order. With it, byte 0 is 0 and byte 262144,
        // the first of the second chunk, is 64.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = char(i * 31 + i / 4093);
        for (const bool legacy : {false, true}) {
            const std::string name = std::to_string(size) + (legacy ? " bytes, Ed" : " bytes, ED");
            const std::string signature = sign(bytes, "update", legacy, "release " + name);
            OpenBytes file(path, bytes);
            // A position other than 0 shows both that the check reads from the start and that it
            // puts nothing out of place. Seeking past the end is allowed, so this holds for the
            // files of 0 and 1 bytes too.
            ASSERT_EQ(::lseek(file.fd, 7, SEEK_SET), 7) << name;
            EXPECT_EQ(verifyMinisignFile(file.fd, signature, *key, size), "release " + name);
            EXPECT_EQ(::lseek(file.fd, 0, SEEK_CUR), 7) << name << ": the file's position is left as it was";
            // An empty file has no byte to flip, and size - 1 would wrap round to a huge index.
            if (size == 0) continue;
            // The first, middle and last byte. With 262145 bytes the last one is alone in the
            // second chunk, so a loop that stopped too early would miss the change.
            for (const std::size_t at : {std::size_t{0}, size / 2, size - 1}) {
                std::string flipped = bytes;
                flipped[at] ^= 0x10;
                // This rewrites the very file that is still open as file, so the check of the
                // unchanged bytes has to come before this loop.
                OpenBytes changed(path, flipped);
                try {
                    verifyMinisignFile(changed.fd, signature, *key, size);
                    ADD_FAILURE() << name << ": byte " << at << " flipped, verified";
                } catch (const UpdateError& e) {
                    EXPECT_EQ(std::string(e.what()), "the update's file does not match its signature") << name;
                }
            }
        }
    }
}

TEST_F(MinisignVerify, TheLegacyFormIsReadWholeOnlyUpToTheLimit) {
    const auto key = decodeMinisignPublicKey(publicKeyText("update"));
    ASSERT_TRUE(key);
    const std::string bytes(70'000, 'x');
    OpenBytes file(*folder_ / "download", bytes);
    const std::string legacy = sign(bytes, "update", true, "legacy");
    const std::string prehashed = sign(bytes, "update", false, "prehashed");
    // The limit itself is allowed: 70000 bytes pass with a limit of 70000 and are refused with
    // 69999.
    EXPECT_EQ(verifyMinisignFile(file.fd, legacy, *key, 70'000), "legacy");
    try {
        verifyMinisignFile(file.fd, legacy, *key, 69'999);
        ADD_FAILURE() << "read a legacy file over the limit";
    } catch (const UpdateError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "the update's file is larger than 69999 bytes, the most that a signature of the legacy form (Ed) "
                  "is checked on");
    }
    // The prehashed form is read in chunks, whatever the limit.
    EXPECT_EQ(verifyMinisignFile(file.fd, prehashed, *key, 1), "prehashed");
}

// The development key of the default build (its secret half is not kept).
constexpr std::string_view DEVELOPMENT_KEY =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgREVCNjdGMTUwMTc1Q0JERgpSV1RmeTNVQkZYKzIzdUpYTUpJVW1GbmZPYVJNZVRIdEMyYXhKcFVVVU5PZmdTTUtlWURhRTFqcgo=";

// A signature is strict base64 (padded, no white space, nothing after the
// padding): text of that form is read, and refused only as no signature file.
TEST(MinisignSignature, IsStrictBase64) {
    const auto key = decodeMinisignPublicKey(DEVELOPMENT_KEY);
    ASSERT_TRUE(key);
    // An empty file is enough, as each text below is to be refused for its own form, whatever the
    // file holds.
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const struct {
        std::string_view signature;
        // Whether the text is well-formed base64, which decides the refusal expected. In the last
        // case the final R is 17, binary 010001; only its first two bits belong to the byte, and
        // strict base64 wants the other four to be zero, as they are in Q, 010000.
        bool base64;
    } cases[] = {
        {"", true},       {"TWFu", true},      {"TWE=", true},     {"TQ==", true},      {"TQ", false},
        {"T===", false},  {"TQ=a", false},     {"TW!u", false},    {"TQ==TWFu", false}, {"TWFu\n", false},
        {" TWFu", false}, {"TR==", false},
    };
    for (const auto& c : cases) {
        try {
            verifyMinisignFile(fd, c.signature, *key, 0);
            ADD_FAILURE() << c.signature << ": verified";
        } catch (const UpdateError& e) {
            EXPECT_EQ(std::string(e.what()), c.base64 ? "the update's signature is not a minisign signature file"
                                                      : "the update's signature is not base64 text")
                << c.signature;
        }
    }
    ::close(fd);
}

TEST(MinisignPublicKey, DecodesTheKeyFile) {
    const auto key = decodeMinisignPublicKey(DEVELOPMENT_KEY);
    ASSERT_TRUE(key);
    // The comment names the id DEB67F150175CBDF; the key line stores it little-endian.
    const std::array<std::uint8_t, 8> id{0xDF, 0xCB, 0x75, 0x01, 0x15, 0x7F, 0xB6, 0xDE};
    EXPECT_EQ(key->keyId, id);
    // The key follows the id directly. Read one byte too early, it would begin with 0xDE, the last
    // stored byte of the id.
    EXPECT_EQ(key->key[0], 0xE2);
}

TEST(MinisignPublicKey, KeysOfAnotherFormAreRefused) {
    std::string damaged(DEVELOPMENT_KEY);
    // The length stays right, so only the character outside the base64 alphabet can give this key
    // away.
    damaged[100] = '!';
    // A one-line file: the key line alone, padded to the right length.
    std::string keyLineOnly = "UldUZnkzVUJGWCsyM3VKWE1KSVVtRm5mT2FSTWVUSHRDMmF4SnBVVVVOT2ZnU01LZVlEYUUxanIK";
    keyLineOnly += std::string(152 - keyLineOnly.size(), '=');
    // Dropping four characters takes away one whole base64 group, so that text is still
    // well-formed and is wrong in its length and content.
    for (const std::string& bad : {std::string(), std::string(DEVELOPMENT_KEY.substr(4)), damaged, keyLineOnly}) {
        EXPECT_FALSE(decodeMinisignPublicKey(bad)) << bad;
    }
}

}  // namespace
}  // namespace corvana::update
