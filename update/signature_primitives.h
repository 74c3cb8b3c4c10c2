#pragma once
// The two primitives minisign's signatures rest on, one backend per system:
// update/posix/signature_primitives_sodium.cpp (libsodium) and
// update/windows/signature_primitives_gcrypt.cpp (libgcrypt, shipped as a DLL).
// minisign_verify.cpp checks the files with them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace corvana::update {

// Whether the Ed25519 `signature` (64 bytes) holds for `message` under `key`.
// Throws UpdateError when the library cannot check it at all.
bool ed25519Holds(const std::uint8_t* signature, std::string_view message, const std::array<std::uint8_t, 32>& key);

// The longest message ed25519Holds takes: libgcrypt ends the whole process on
// an Ed25519 check over about 64 KiB and more.
extern const std::uint64_t LONGEST_ED25519_MESSAGE;

// BLAKE2b with a 64-byte hash, over bytes added piece by piece.
class Blake2b512 {
public:
    Blake2b512();
    ~Blake2b512();
    Blake2b512(const Blake2b512&) = delete;
    Blake2b512& operator=(const Blake2b512&) = delete;

    void add(const char* data, std::size_t size);
    // The 64 bytes of the hash of all that was added.
    std::string finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace corvana::update
