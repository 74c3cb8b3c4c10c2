#pragma once
// Reading minisign's files, whatever checks their signatures: the public key
// (an untrusted comment line and the key line, whose base64 is the algorithm
// "Ed", the key id and the key) and the signature file (an untrusted comment,
// the signature line, the trusted comment and the global signature over the
// signature and the trusted comment). The checks themselves are
// minisign_verify.h's.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/minisign_verify.h"

namespace corvana::update {

// The bytes of standard base64 text (with padding, no white space), or
// nothing when it is not.
std::optional<std::string> decodeBase64(std::string_view text);

// The key in `base64` (the base64 of a whole public-key file, 152
// characters); nothing when it is not of that form.
std::optional<MinisignPublicKey> readMinisignPublicKey(std::string_view base64);

struct MinisignSignature {
    bool prehashed = false;  // "ED": over the file's BLAKE2b-512 hash; "Ed": over the file
    std::array<std::uint8_t, 64> signature{};
    std::string trustedComment;  // without its heading
    std::array<std::uint8_t, 64> globalSignature{};

    // What the global signature is over: the signature, then the trusted comment.
    std::string globallySigned() const;
};

// The signature file in `base64`, checked as far as it can be without the
// signed file: its form, its algorithm ("Ed" or "ED") and that its key id is
// `key`'s. Throws UpdateError saying which.
MinisignSignature readMinisignSignature(std::string_view base64, const MinisignPublicKey& key);

}  // namespace corvana::update
