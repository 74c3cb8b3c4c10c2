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

// Checks the file open at `fd`, read from its start (its position is left as
// it was), against `signatureBase64`, the base64 of a whole minisign
// signature file (untrusted comment, signature line, trusted comment, global
// signature): the algorithm is "Ed" (Ed25519 over the file) or "ED" (Ed25519
// over the file's BLAKE2b-512 hash), the key id is `key`'s, the signature
// holds for the file, and the global signature holds for the signature and
// the trusted comment. A prehashed ("ED") signature's file is hashed in
// chunks of a fixed size; a legacy ("Ed") one's is read whole, and refused
// when it is larger than `largestLegacyFile` bytes. Returns the trusted
// comment; throws UpdateError saying which check failed otherwise.
std::string verifyMinisignFile(int fd, std::string_view signatureBase64, const MinisignPublicKey& key,
                               std::uint64_t largestLegacyFile);

}  // namespace corvana::update
