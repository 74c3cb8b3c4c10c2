#include "update/minisign_verify.h"

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "update/update_error.h"

namespace corvana::update {
namespace {

constexpr std::size_t PUBLIC_KEY_TEXT_SIZE = 152;
constexpr std::string_view UNTRUSTED_COMMENT = "untrusted comment: ";
constexpr std::string_view TRUSTED_COMMENT = "trusted comment: ";
constexpr std::string_view LEGACY_ALGORITHM = "Ed";      // Ed25519 over the file
constexpr std::string_view PREHASHED_ALGORITHM = "ED";   // Ed25519 over BLAKE2b-512 of the file
constexpr std::size_t KEY_ID_SIZE = 8;
constexpr std::size_t SIGNATURE_SIZE = crypto_sign_BYTES;                        // 64
constexpr std::size_t SIGNATURE_LINE_SIZE = 2 + KEY_ID_SIZE + SIGNATURE_SIZE;  // 74
constexpr std::size_t PREHASH_SIZE = crypto_generichash_BYTES_MAX;              // 64
constexpr std::size_t VERIFY_CHUNK_BYTES = 256 * 1024;

constexpr std::string_view NOT_A_SIGNATURE_FILE = "the update's signature is not a minisign signature file";

void initialiseSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw UpdateError("the signature library could not be initialised");
}

// The lines of a text with "\n" or "\r\n" endings; a final line break ends
// the last line rather than starting an empty one.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        if (line.ends_with('\r')) line.remove_suffix(1);
        result.push_back(line);
        if (newline == std::string_view::npos) break;
        text.remove_prefix(newline + 1);
    }
    return result;
}

// A key id as minisign prints it: the little-endian number in 16 hex digits.
std::string keyIdText(const std::uint8_t* id) {
    std::string text;
    for (std::size_t i = KEY_ID_SIZE; i-- > 0;) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", id[i]);
        text += digits;
    }
    return text;
}

bool ed25519Holds(const std::uint8_t* signature, std::string_view message, const MinisignPublicKey& key) {
    return crypto_sign_verify_detached(signature, reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), key.key.data()) == 0;
}

// The bytes of standard base64 text (with padding, no white space), or
// nothing when it is not.
std::optional<std::string> decodeBase64(std::string_view text) {
    std::string bytes(text.size() / 4 * 3, '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                          nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
        return std::nullopt;
    }
    bytes.resize(length);
    return bytes;
}

}  // namespace

std::optional<MinisignPublicKey> decodeMinisignPublicKey(std::string_view base64) {
    if (base64.size() != PUBLIC_KEY_TEXT_SIZE) return std::nullopt;
    const auto file = decodeBase64(base64);
    if (!file) return std::nullopt;
    const auto fileLines = lines(*file);
    if (fileLines.size() != 2 || !fileLines[0].starts_with(UNTRUSTED_COMMENT)) return std::nullopt;
    const auto keyLine = decodeBase64(fileLines[1]);
    if (!keyLine || keyLine->size() != 2 + KEY_ID_SIZE + crypto_sign_PUBLICKEYBYTES ||
        !keyLine->starts_with(LEGACY_ALGORITHM)) {
        return std::nullopt;
    }
    MinisignPublicKey key;
    std::copy_n(keyLine->begin() + 2, KEY_ID_SIZE, key.keyId.begin());
    std::copy_n(keyLine->begin() + 2 + KEY_ID_SIZE, key.key.size(), key.key.begin());
    return key;
}

namespace {

// A signature file, read and checked as far as it can be without the file:
// its form, its algorithm and the key id.
struct SignatureFile {
    bool prehashed = false;
    std::string line;             // algorithm, key id, signature
    std::string trustedComment;   // without its heading
    std::string globalSignature;  // over the signature and the trusted comment

    const std::uint8_t* signature() const {
        return reinterpret_cast<const std::uint8_t*>(line.data()) + 2 + KEY_ID_SIZE;
    }
};

SignatureFile readSignatureFile(std::string_view signatureBase64, const MinisignPublicKey& key) {
    initialiseSodium();
    const auto signatureFile = decodeBase64(signatureBase64);
    if (!signatureFile) throw UpdateError("the update's signature is not base64 text");
    const auto signatureLines = lines(*signatureFile);
    if (signatureLines.size() != 4 || !signatureLines[0].starts_with(UNTRUSTED_COMMENT) ||
        !signatureLines[2].starts_with(TRUSTED_COMMENT)) {
        throw UpdateError(std::string(NOT_A_SIGNATURE_FILE));
    }
    auto signatureLine = decodeBase64(signatureLines[1]);
    auto globalSignature = decodeBase64(signatureLines[3]);
    if (!signatureLine || signatureLine->size() != SIGNATURE_LINE_SIZE || !globalSignature ||
        globalSignature->size() != SIGNATURE_SIZE) {
        throw UpdateError(std::string(NOT_A_SIGNATURE_FILE));
    }
    const auto* line = reinterpret_cast<const std::uint8_t*>(signatureLine->data());
    const std::string_view algorithm = std::string_view(*signatureLine).substr(0, 2);
    if (algorithm != LEGACY_ALGORITHM && algorithm != PREHASHED_ALGORITHM) {
        throw UpdateError("the update's signature uses an unknown algorithm");
    }
    if (!std::equal(key.keyId.begin(), key.keyId.end(), line + 2)) {
        throw UpdateError("the update was signed with key " + keyIdText(line + 2) + ", not with the update key " +
                          keyIdText(key.keyId.data()));
    }
    return {algorithm == PREHASHED_ALGORITHM, std::move(*signatureLine),
            std::string(signatureLines[2].substr(TRUSTED_COMMENT.size())), std::move(*globalSignature)};
}

// Once the file is known to match: the global signature must hold for the
// signature and the trusted comment, which is returned.
std::string checkedTrustedComment(const SignatureFile& signature, bool fileHolds, const MinisignPublicKey& key) {
    if (!fileHolds) throw UpdateError("the update's file does not match its signature");
    std::string signedComment(reinterpret_cast<const char*>(signature.signature()), SIGNATURE_SIZE);
    signedComment += signature.trustedComment;
    if (!ed25519Holds(reinterpret_cast<const std::uint8_t*>(signature.globalSignature.data()), signedComment, key)) {
        throw UpdateError("the update signature's trusted comment does not match its global signature");
    }
    return signature.trustedComment;
}

std::string_view bytesOf(const unsigned char (&hash)[PREHASH_SIZE]) {
    return {reinterpret_cast<const char*>(hash), PREHASH_SIZE};
}

[[noreturn]] void failToRead(std::string_view what) {
    throw UpdateError("cannot read the update's file " + std::string(what) + ": " + std::strerror(errno));
}

// Up to `size` bytes of `fd` from `offset` into `buffer`; fewer only at the end.
std::size_t readAt(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failToRead("for its signature check");
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}  // namespace

std::string verifyMinisignFile(int fd, std::string_view signatureBase64, const MinisignPublicKey& key,
                               std::uint64_t largestLegacyFile) {
    const SignatureFile signature = readSignatureFile(signatureBase64, key);
    bool fileHolds;
    if (signature.prehashed) {
        crypto_generichash_state state;
        crypto_generichash_init(&state, nullptr, 0, PREHASH_SIZE);
        std::vector<char> chunk(VERIFY_CHUNK_BYTES);
        for (std::uint64_t offset = 0;;) {
            const std::size_t n = readAt(fd, chunk.data(), chunk.size(), offset);
            crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(chunk.data()), n);
            offset += n;
            if (n < chunk.size()) break;
        }
        unsigned char hash[PREHASH_SIZE];
        crypto_generichash_final(&state, hash, sizeof hash);
        fileHolds = ed25519Holds(signature.signature(), bytesOf(hash), key);
    } else {
        // The legacy form signs the whole file at once: it is read whole,
        // and only up to the largest size a download may have.
        struct stat info {};
        if (::fstat(fd, &info) != 0) failToRead("for its size");
        if (static_cast<std::uint64_t>(info.st_size) > largestLegacyFile) {
            throw UpdateError("the update's file is larger than " + std::to_string(largestLegacyFile) +
                              " bytes, the most that a signature of the legacy form (Ed) is checked on");
        }
        std::string file(static_cast<std::size_t>(info.st_size) + 1, '\0');
        file.resize(readAt(fd, file.data(), file.size(), 0));
        if (file.size() > static_cast<std::size_t>(info.st_size)) {
            throw UpdateError("the update's file grew while its signature was checked");
        }
        fileHolds = ed25519Holds(signature.signature(), file, key);
    }
    return checkedTrustedComment(signature, fileHolds, key);
}

}  // namespace corvana::update
