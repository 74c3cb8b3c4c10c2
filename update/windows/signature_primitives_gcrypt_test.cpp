// The signature check on Windows, through libgcrypt, against files that Linux's
// minisign signed at build time (cmake/windows/signature_fixtures.sh).
#include <fcntl.h>
#include <io.h>

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "update/minisign_verify.h"
#include "update/update_error.h"

namespace corvana::update {
namespace {

// Runs verifyMinisignFile on real minisign output: one test expects the trusted comment back, the
// other expects a particular refusal. readText loads a fixture, key and base64 bring it into the
// form the functions under test take, and verify puts the file's bytes on disk, because the check
// works on a descriptor. The folder is relative, so the tests must run from the directory that
// contains it.
const std::string FIXTURES = "signature_fixtures/";

std::string readText(const std::string& name) {
    std::ifstream in(FIXTURES + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Encodes three bytes as four digits and pads the rest: "Man" gives "TWFu", "Ma" gives "TWE=" and
// "M" gives "TQ==".
std::string base64(const std::string& bytes) {
    static constexpr char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts to unsigned char matter where char is signed: a byte of 0x80 or more would
        // otherwise be sign-extended and spoil the digits before it.
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        out += {DIGITS[v >> 18], DIGITS[(v >> 12) & 63], DIGITS[(v >> 6) & 63], DIGITS[v & 63]};
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = (unsigned char)bytes[i] << 16;
        out += {DIGITS[v >> 18], DIGITS[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        out += {DIGITS[v >> 18], DIGITS[(v >> 12) & 63], DIGITS[(v >> 6) & 63], '='};
    }
    return out;
}

MinisignPublicKey key(const std::string& name) {
    // The whole text of the .pub file is encoded, not just its key line. If it does not decode,
    // the failure is recorded and a default key returned, so the calling test runs on.
    const auto decoded = decodeMinisignPublicKey(base64(readText(name)));
    EXPECT_TRUE(decoded) << name;
    return decoded.value_or(MinisignPublicKey{});
}

// A file's bytes written to a fresh file, open for reading.
struct OpenFile {
    int fd = -1;
    explicit OpenFile(const std::string& bytes) {
        const std::string name = "signature_check.tmp";
        // The stream is a temporary that closes at the end of this statement, so the bytes are
        // written out before _open. The name is fixed and the file truncated each time, so only
        // one OpenFile may exist at once.
        std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
        fd = _open(name.c_str(), _O_RDONLY | _O_BINARY);
    }
    ~OpenFile() { _close(fd); }
};

std::string verify(const std::string& file, const std::string& signature, const MinisignPublicKey& with) {
    OpenFile open(file);
    return verifyMinisignFile(open.fd, base64(signature), with, LARGEST_LEGACY_SIGNED_BYTES);
}

TEST(MinisignVerifyWindows, AcceptsWhatMinisignSignedAndReturnsTheTrustedComment) {
    const struct {
        const char* file;
        const char* signature;
        const char* comment;
    } cases[] = {
        {"large.bin", "large.bin.minisig", "large.bin: prehashed"},
        {"small.bin", "small.bin.minisig", "small.bin: prehashed"},
        {"small.bin", "small.bin.legacy.minisig", "small.bin: legacy"},
    };
    for (const auto& c : cases) {
        // Getting the right comment back shows that both signatures held, since verifyMinisignFile
        // throws otherwise.
        EXPECT_EQ(verify(readText(c.file), readText(c.signature), key("key.pub")), c.comment) << c.signature;
    }
}

TEST(MinisignVerifyWindows, RefusesChangedFilesCommentsOtherKeysAndLargeLegacyFiles) {
    std::string changedFile = readText("large.bin");
    // Flips one bit in the middle, keeping the size, so only the content can give the change away.
    changedFile[changedFile.size() / 2] ^= 1;
    std::string changedComment = readText("large.bin.minisig");
    // Changes only the case of a nine-letter word. The file's own signature still holds, so the
    // refusal has to come from the global signature over the comment.
    changedComment.replace(changedComment.find("prehashed"), 9, "PREHASHED");
    const struct {
        std::string file, signature, key, error;
    } cases[] = {
        {changedFile, readText("large.bin.minisig"), "key.pub", "does not match its signature"},
        {readText("large.bin"), changedComment, "key.pub", "trusted comment does not match"},
        {readText("small.bin"), readText("small.bin.other.minisig"), "key.pub", "not with the update key"},
        {readText("small.bin"), readText("small.bin.minisig"), "other.pub", "not with the update key"},
        // libgcrypt would end the process on this one: it is refused before.
        {readText("legacy_large.bin"), readText("legacy_large.bin.minisig"), "key.pub", "legacy form"},
        {readText("small.bin"), "not a signature", "key.pub", "not a minisign signature file"},
    };
    for (const auto& c : cases) {
        try {
            verify(c.file, c.signature, key(c.key));
            // Reached only when verify did not throw; `error` names the refusal that was expected.
            ADD_FAILURE() << "accepted: " << c.error;
        } catch (const UpdateError& e) {
            // Matching part of the message ties each case to its own check: a refusal for another
            // reason fails the test too.
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace corvana::update
