#pragma once
// Checking a minisign signature against the update public key built into the
// program. Nothing is installed unless this says yes.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvana::update {

// A minisign Ed25519 public key: its key id (as stored, little-endian) and
// the key itself.
struct MinisignPublicKey {
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 32> key{};
};

// The key in `base64`: 152 characters, the base64 of a minisign public-key
// file (an untrusted comment line and the key line, whose base64 is the
// algorithm "Ed", the key id and the key), as the build settings hold it.
// Nothing when it is not of that form.
std::optional<MinisignPublicKey> decodeMinisignPublicKey(std::string_view base64);

// The largest file checked against a signature of the legacy form ("Ed",
// `minisign -S -l`), which signs the whole file at once and so needs all of
// it in memory: 16 KiB, far below any release, so a legacy signature can
// never make the program read a large download into memory; releases are
// signed in the default prehashed form ("ED"), checked in chunks whatever
// their size. The same bound holds on every platform: the Windows build's
// signature library gives up on messages of about 64 KiB.
inline constexpr std::uint64_t LARGEST_LEGACY_SIGNED_BYTES = 16 * 1024;

// Checks the file open at `fd`, read from its start (its position is left as
// it was), against `signatureBase64`, the base64 of a whole minisign
// signature file (untrusted comment, signature line, trusted comment, global
// signature): the algorithm is "Ed" (Ed25519 over the file) or "ED" (Ed25519
// over the file's BLAKE2b-512 hash), the key id is `key`'s, the signature
// holds for the file, and the global signature holds for the signature and
// the trusted comment. A prehashed ("ED") signature's file is hashed in
// chunks of a fixed size; a legacy ("Ed") one's is read whole, and refused
// before it is read when it is larger than `largestLegacyFile` bytes (the
// program passes LARGEST_LEGACY_SIGNED_BYTES). Returns the trusted
// comment; throws UpdateError saying which check failed otherwise.
std::string verifyMinisignFile(int fd, std::string_view signatureBase64, const MinisignPublicKey& key,
                               std::uint64_t largestLegacyFile);

}  // namespace corvana::update
