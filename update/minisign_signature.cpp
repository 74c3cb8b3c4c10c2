/*
 * Turns the base64 text of minisign key and signature files into fixed-size fields. Both readers
 * decode the whole text, split it into lines, check their number and headings, then decode the
 * inner base64 and check its exact size before copying from fixed offsets. A malformed key gives
 * an empty result, while a signature that does not fit throws UpdateError. No cryptography happens
 * here: a matching key id only tells which key the signature names.
 */
#include "update/minisign_signature.h"

#include <algorithm>
#include <cstdio>

#include "update/update_error.h"

namespace corvana::update {
namespace {

constexpr std::size_t PUBLIC_KEY_TEXT_SIZE = 152;
constexpr std::string_view UNTRUSTED_COMMENT = "untrusted comment: ";
constexpr std::string_view TRUSTED_COMMENT = "trusted comment: ";
constexpr std::string_view LEGACY_ALGORITHM = "Ed";
constexpr std::string_view PREHASHED_ALGORITHM = "ED";
constexpr std::size_t KEY_ID_SIZE = 8;
constexpr std::size_t SIGNATURE_SIZE = 64;
// Algorithm, key id and signature: 2 + 8 + 64 = 74 bytes. The key line below has 2 + 8 + 32 = 42.
constexpr std::size_t SIGNATURE_LINE_SIZE = 2 + KEY_ID_SIZE + SIGNATURE_SIZE;
constexpr std::size_t KEY_LINE_SIZE = 2 + KEY_ID_SIZE + 32;
constexpr std::string_view NOT_A_SIGNATURE_FILE = "the update's signature is not a minisign signature file";

// The lines of a text with "\n" or "\r\n" endings; a final line break ends
// the last line rather than starting an empty one.
std::vector<std::string_view> lines(std::string_view text) {
    // The results are views into the caller's text, which must outlive them. "a\r\nb\n" gives "a"
    // and "b", and an empty text gives no lines.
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
    // Runs from the last byte to the first, so the bytes 01 02 03 04 05 06 07 08 print as
    // 0807060504030201. The test comes before the decrement, which keeps the unsigned index from
    // wrapping inside the loop.
    for (std::size_t i = KEY_ID_SIZE; i-- > 0;) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", id[i]);
        text += digits;
    }
    return text;
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    // Includes '=', so padding anywhere but in the last two places makes the text invalid.
    return -1;
}

}  // namespace

std::optional<std::string> decodeBase64(std::string_view text) {
    // Empty text passes and decodes to an empty string, which is distinct from the failure result.
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int count = 0;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        const int value = base64Value(text[i]);
        if (value < 0) return std::nullopt;
        // Each character adds six bits, and four make three bytes: "TWFu" gives 19, 22, 5, 46,
        // which is 0x4D616E, or "Man". The casts below keep the low eight bits of each shift.
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        if (++count == 4) {
            bytes += static_cast<char>(bits >> 16);
            bytes += static_cast<char>(bits >> 8);
            bytes += static_cast<char>(bits);
            bits = 0;
            count = 0;
        }
    }
    // The unused low bits of the last character must be zero, as every encoder writes them.
    if (count == 3) {
        // Three characters carry 18 bits for two bytes, leaving two spare. "TWE=" gives 0x13584,
        // whose shifts by 10 and 2 yield 'M' and 'a'.
        if (bits & 0x3) return std::nullopt;
        bytes += static_cast<char>(bits >> 10);
        bytes += static_cast<char>(bits >> 2);
    } else if (count == 2) {
        // Two characters carry 12 bits for one byte, leaving four spare: "TQ==" gives 0x4D0, so
        // 'M'.
        if (bits & 0xF) return std::nullopt;
        bytes += static_cast<char>(bits >> 4);
    } else if (count != 0) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<MinisignPublicKey> readMinisignPublicKey(std::string_view base64) {
    if (base64.size() != PUBLIC_KEY_TEXT_SIZE) return std::nullopt;
    const auto file = decodeBase64(base64);
    if (!file) return std::nullopt;
    const auto fileLines = lines(*file);
    if (fileLines.size() != 2 || !fileLines[0].starts_with(UNTRUSTED_COMMENT)) return std::nullopt;
    const auto keyLine = decodeBase64(fileLines[1]);
    // The exact size is what makes the copies at fixed offsets below stay in bounds. A key is
    // marked "Ed" even when the signatures made with it are "ED".
    if (!keyLine || keyLine->size() != KEY_LINE_SIZE || !keyLine->starts_with(LEGACY_ALGORITHM)) return std::nullopt;
    MinisignPublicKey key;
    std::copy_n(keyLine->begin() + 2, KEY_ID_SIZE, key.keyId.begin());
    std::copy_n(keyLine->begin() + 2 + KEY_ID_SIZE, key.key.size(), key.key.begin());
    return key;
}

std::string MinisignSignature::globallySigned() const {
    // The length is passed explicitly because the signature is raw bytes and may contain zeros.
    // Nothing separates the two parts.
    return std::string(reinterpret_cast<const char*>(signature.data()), signature.size()) + trustedComment;
}

MinisignSignature readMinisignSignature(std::string_view base64, const MinisignPublicKey& key) {
    const auto file = decodeBase64(base64);
    if (!file) throw UpdateError("the update's signature is not base64 text");
    const auto fileLines = lines(*file);
    if (fileLines.size() != 4 || !fileLines[0].starts_with(UNTRUSTED_COMMENT) ||
        !fileLines[2].starts_with(TRUSTED_COMMENT)) {
        throw UpdateError(std::string(NOT_A_SIGNATURE_FILE));
    }
    const auto line = decodeBase64(fileLines[1]);
    const auto global = decodeBase64(fileLines[3]);
    if (!line || line->size() != SIGNATURE_LINE_SIZE || !global || global->size() != SIGNATURE_SIZE) {
        throw UpdateError(std::string(NOT_A_SIGNATURE_FILE));
    }
    const std::string_view algorithm = std::string_view(*line).substr(0, 2);
    if (algorithm != LEGACY_ALGORITHM && algorithm != PREHASHED_ALGORITHM) {
        throw UpdateError("the update's signature uses an unknown algorithm");
    }
    const auto* id = reinterpret_cast<const std::uint8_t*>(line->data()) + 2;
    // Compared before anything is copied, so a signature by another key is reported with both ids
    // rather than failing later.
    if (!std::equal(key.keyId.begin(), key.keyId.end(), id)) {
        throw UpdateError("the update was signed with key " + keyIdText(id) + ", not with the update key " +
                          keyIdText(key.keyId.data()));
    }
    MinisignSignature signature;
    signature.prehashed = algorithm == PREHASHED_ALGORITHM;
    std::copy_n(line->begin() + 2 + KEY_ID_SIZE, SIGNATURE_SIZE, signature.signature.begin());
    // Copied into a string of its own, as the line is a view into the decoded file, which ends
    // with this function.
    signature.trustedComment = std::string(fileLines[2].substr(TRUSTED_COMMENT.size()));
    std::copy_n(global->begin(), SIGNATURE_SIZE, signature.globalSignature.begin());
    return signature;
}

}  // namespace corvana::update
