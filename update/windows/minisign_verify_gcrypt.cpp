// Checking minisign signatures on Windows, with libgcrypt (shipped as a DLL
// beside the program): Ed25519 through gcry_pk_verify, BLAKE2b-512 through
// gcry_md. The files' forms are minisign_signature.h's.
#include <gcrypt.h>

#include <mutex>
#include <vector>

#include "update/minisign_signature.h"
#include "update/minisign_verify.h"
#include "update/release_file.h"
#include "update/update_error.h"

namespace corvana::update {
namespace {

// Checks a minisign signature over an open release file and gives back its trusted comment.
// verifyMinisignFile sets up libgcrypt, reads the signature, then has ed25519Holds check two
// signatures with the same key: one over the file, one over what globallySigned() returns. For the
// prehashed form the file's message is the digest that blake2b512Of computes chunk by chunk, so
// memory use does not grow with the file; the legacy form loads the whole file. ed25519Holds
// answers false for a signature that does not hold, and verifyMinisignFile turns that into an
// UpdateError.
constexpr std::size_t VERIFY_CHUNK_BYTES = 256 * 1024;
// libgcrypt ends the whole process on an Ed25519 check over a long message
// (about 64 KiB and more), so the legacy form, signed over the whole file,
// is checked only up to this size; releases are signed prehashed ("ED").
constexpr std::uint64_t LARGEST_LEGACY_FILE_HERE = 16 * 1024;

void initialiseGcrypt() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The version check comes first because it also initialises libgcrypt; the two controls
        // follow, with INITIALIZATION_FINISHED last. If this throws, call_once leaves the flag
        // unset and the next call tries again.
        if (!gcry_check_version(GCRYPT_VERSION)) throw UpdateError("the signature library is too old");
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

// Owns one S-expression, so those already built are released when a later build fails and
// ed25519Holds throws. Releasing a null value does nothing.
struct Sexp {
    gcry_sexp_t value = nullptr;
    ~Sexp() { gcry_sexp_release(value); }
};

// `signature` must point to 64 bytes: R in the first 32, S in the next 32. Each %b takes an int
// length and then a pointer.
bool ed25519Holds(const std::uint8_t* signature, std::string_view message, const MinisignPublicKey& key) {
    Sexp publicKey, signatureValue, data;
    if (gcry_sexp_build(&publicKey.value, nullptr, "(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))",
                        static_cast<int>(key.key.size()), key.key.data()) != 0 ||
        gcry_sexp_build(&signatureValue.value, nullptr, "(sig-val (eddsa (r %b) (s %b)))", 32, signature, 32,
                        signature + 32) != 0 ||
        gcry_sexp_build(&data.value, nullptr, "(data (flags eddsa) (hash-algo sha512) (value %b))",
                        static_cast<int>(message.size()), message.data()) != 0) {
        throw UpdateError("the signature library cannot take the signature");
    }
    return gcry_pk_verify(signatureValue.value, data.value, publicKey.value) == 0;
}

std::string blake2b512Of(int fd) {
    gcry_md_hd_t hash = nullptr;
    if (gcry_md_open(&hash, GCRY_MD_BLAKE2B_512, 0) != 0) throw UpdateError("the signature library has no BLAKE2b");
    struct Close {
        gcry_md_hd_t h;
        ~Close() { gcry_md_close(h); }
    } close{hash};
    std::vector<char> chunk(VERIFY_CHUNK_BYTES);
    for (std::uint64_t offset = 0;;) {
        const std::size_t n = readReleaseAt(fd, chunk.data(), chunk.size(), offset);
        gcry_md_write(hash, chunk.data(), n);
        offset += n;
        // A read shorter than the chunk means the end of the file. A file of 600 KiB is read as
        // 256, 256 and 88 KiB; one of exactly 512 KiB needs a third read, which returns 0.
        if (n < chunk.size()) break;
    }
    // gcry_md_read finishes the hash and returns a pointer into the handle's own memory, so the 64
    // bytes are copied into the string before `close` frees the handle.
    return {reinterpret_cast<const char*>(gcry_md_read(hash, GCRY_MD_BLAKE2B_512)), 64};
}

}  // namespace

std::optional<MinisignPublicKey> decodeMinisignPublicKey(std::string_view base64) {
    return readMinisignPublicKey(base64);
}

std::string verifyMinisignFile(int fd, std::string_view signatureBase64, const MinisignPublicKey& key,
                               std::uint64_t largestLegacyFile) {
    initialiseGcrypt();
    const MinisignSignature signature = readMinisignSignature(signatureBase64, key);
    bool fileHolds;
    if (signature.prehashed) {
        fileHolds = ed25519Holds(signature.signature.data(), blake2b512Of(fd), key);
    } else {
        // The lower limit wins: a caller that allows 1 MiB still gets 16384 bytes here, and the
        // message names that number.
        const std::uint64_t largest = std::min(largestLegacyFile, LARGEST_LEGACY_FILE_HERE);
        const std::uint64_t size = releaseFileSize(fd);
        if (size > largest) {
            throw UpdateError("the update's file is larger than " + std::to_string(largest) +
                              " bytes, the most that a signature of the legacy form (Ed) is checked on");
        }
        // One byte more than the measured size, so growth shows: for a size of 100 the buffer
        // holds 101, and a read that fills it means the file got longer after it was measured.
        std::string file(static_cast<std::size_t>(size) + 1, '\0');
        file.resize(readReleaseAt(fd, file.data(), file.size(), 0));
        if (file.size() > size) throw UpdateError("the update's file grew while its signature was checked");
        fileHolds = ed25519Holds(signature.signature.data(), file, key);
    }
    if (!fileHolds) throw UpdateError("the update's file does not match its signature");
    // Checked after the file's own signature and before the comment is returned, so a caller
    // receives the trusted comment only when both signatures hold.
    if (!ed25519Holds(signature.globalSignature.data(), signature.globallySigned(), key)) {
        throw UpdateError("the update signature's trusted comment does not match its global signature");
    }
    return signature.trustedComment;
}

}  // namespace corvana::update
