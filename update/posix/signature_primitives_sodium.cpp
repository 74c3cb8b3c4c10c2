// Ed25519 and BLAKE2b-512 on Linux, with libsodium.
#include <sodium.h>

#include <limits>

#include "update/signature_primitives.h"
#include "update/update_error.h"

namespace corvana::update {
namespace {

// The static runs sodium_init() once, even with several threads; its result is kept, so after a
// failure each later call throws too.
void initialiseSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw UpdateError("the signature library could not be initialised");
}

}  // namespace

const std::uint64_t LONGEST_ED25519_MESSAGE = std::numeric_limits<std::uint64_t>::max();

// `signature` must point to 64 bytes, as no length is passed for it.
bool ed25519Holds(const std::uint8_t* signature, std::string_view message, const std::array<std::uint8_t, 32>& key) {
    initialiseSodium();
    return crypto_sign_verify_detached(signature, reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), key.data()) == 0;
}

struct Blake2b512::State {
    crypto_generichash_state hash;
};

// Null and 0 mean no key. BLAKE2b mixes the output length into its start state, so this length
// must match the one in finish().
Blake2b512::Blake2b512() : state_(std::make_unique<State>()) {
    initialiseSodium();
    crypto_generichash_init(&state_->hash, nullptr, 0, crypto_generichash_BYTES_MAX);
}

// Defined here, where State is complete, as unique_ptr needs that to delete it.
Blake2b512::~Blake2b512() = default;

void Blake2b512::add(const char* data, std::size_t size) {
    crypto_generichash_update(&state_->hash, reinterpret_cast<const unsigned char*>(data), size);
}

// Gives 64 raw bytes, not hex. It ends the hash: no add() may follow.
std::string Blake2b512::finish() {
    std::string hash(crypto_generichash_BYTES_MAX, '\0');
    crypto_generichash_final(&state_->hash, reinterpret_cast<unsigned char*>(hash.data()), hash.size());
    return hash;
}

}  // namespace corvana::update
