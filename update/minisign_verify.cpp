/*
 * Checks a release file against a minisign signature in three steps, each throwing on failure. The
 * signature text is read first, with the key at hand, and tells which form the file's own
 * signature has. That signature is then checked over a BLAKE2b-512 hash built chunk by chunk, or
 * over the whole file in memory. Last comes the global signature, and only then is the trusted
 * comment returned.
 */
#include "update/minisign_verify.h"

#include <algorithm>
#include <vector>

#include "update/minisign_signature.h"
#include "update/release_file.h"
#include "update/signature_primitives.h"
#include "update/update_error.h"

namespace corvana::update {
namespace {

constexpr std::size_t VERIFY_CHUNK_BYTES = 256 * 1024;

}  // namespace

std::optional<MinisignPublicKey> decodeMinisignPublicKey(std::string_view base64) {
    return readMinisignPublicKey(base64);
}

std::string verifyMinisignFile(int fd, std::string_view signatureBase64, const MinisignPublicKey& key,
                               std::uint64_t largestLegacyFile) {
    const MinisignSignature signature = readMinisignSignature(signatureBase64, key);
    bool fileHolds;
    if (signature.prehashed) {
        Blake2b512 hash;
        std::vector<char> chunk(VERIFY_CHUNK_BYTES);
        for (std::uint64_t offset = 0;;) {
            const std::size_t n = readReleaseAt(fd, chunk.data(), chunk.size(), offset);
            hash.add(chunk.data(), n);
            offset += n;
            // A short read is taken as the end of the file. A file of exactly 262144 bytes fills
            // the first chunk, so a second read, of 0 bytes, ends the loop.
            if (n < chunk.size()) break;
        }
        fileHolds = ed25519Holds(signature.signature.data(), hash.finish(), key.key);
    } else {
        // The legacy form signs the whole file at once: it is read whole,
        // and only up to the largest size asked for and the signature
        // library takes.
        const std::uint64_t largest = std::min(largestLegacyFile, LONGEST_ED25519_MESSAGE);
        const std::uint64_t size = releaseFileSize(fd);
        if (size > largest) {
            throw UpdateError("the update's file is larger than " + std::to_string(largest) +
                              " bytes, the most that a signature of the legacy form (Ed) is checked on");
        }
        // The extra byte shows growth: a file measured at 10 bytes is read into 11, and 11 bytes
        // read means that it grew. One that shrank is checked as the shorter text.
        std::string file(static_cast<std::size_t>(size) + 1, '\0');
        file.resize(readReleaseAt(fd, file.data(), file.size(), 0));
        if (file.size() > size) throw UpdateError("the update's file grew while its signature was checked");
        fileHolds = ed25519Holds(signature.signature.data(), file, key.key);
    }
    if (!fileHolds) throw UpdateError("the update's file does not match its signature");
    if (!ed25519Holds(signature.globalSignature.data(), signature.globallySigned(), key.key)) {
        throw UpdateError("the update signature's trusted comment does not match its global signature");
    }
    return signature.trustedComment;
}

}  // namespace corvana::update
