// Ed25519 and BLAKE2b-512 on Windows, with libgcrypt (shipped as a DLL beside
// the program): gcry_pk_verify with an EdDSA key, gcry_md.
#include <gcrypt.h>

#include <mutex>

#include "update/minisign_verify.h"
#include "update/signature_primitives.h"
#include "update/update_error.h"

namespace corvana::update {
namespace {

void initialiseGcrypt() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!gcry_check_version(GCRYPT_VERSION)) throw UpdateError("the signature library is too old");
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

struct Sexp {
    gcry_sexp_t value = nullptr;
    ~Sexp() { gcry_sexp_release(value); }
};

}  // namespace

// Well below where libgcrypt gives up (about 64 KiB): the longest message is
// a legacy signature's whole file (at most LARGEST_LEGACY_SIGNED_BYTES) or a
// trusted comment with its signature.
const std::uint64_t LONGEST_ED25519_MESSAGE = LARGEST_LEGACY_SIGNED_BYTES + 4096;

bool ed25519Holds(const std::uint8_t* signature, std::string_view message, const std::array<std::uint8_t, 32>& key) {
    if (message.size() > LONGEST_ED25519_MESSAGE) throw UpdateError("a message too long for the signature library");
    initialiseGcrypt();
    Sexp publicKey, signatureValue, data;
    if (gcry_sexp_build(&publicKey.value, nullptr, "(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))",
                        static_cast<int>(key.size()), key.data()) != 0 ||
        gcry_sexp_build(&signatureValue.value, nullptr, "(sig-val (eddsa (r %b) (s %b)))", 32, signature, 32,
                        signature + 32) != 0 ||
        gcry_sexp_build(&data.value, nullptr, "(data (flags eddsa) (hash-algo sha512) (value %b))",
                        static_cast<int>(message.size()), message.data()) != 0) {
        throw UpdateError("the signature library cannot take the signature");
    }
    return gcry_pk_verify(signatureValue.value, data.value, publicKey.value) == 0;
}

struct Blake2b512::State {
    gcry_md_hd_t hash = nullptr;
    ~State() { gcry_md_close(hash); }
};

Blake2b512::Blake2b512() : state_(std::make_unique<State>()) {
    initialiseGcrypt();
    if (gcry_md_open(&state_->hash, GCRY_MD_BLAKE2B_512, 0) != 0) {
        throw UpdateError("the signature library has no BLAKE2b");
    }
}

Blake2b512::~Blake2b512() = default;

void Blake2b512::add(const char* data, std::size_t size) { gcry_md_write(state_->hash, data, size); }

std::string Blake2b512::finish() {
    return {reinterpret_cast<const char*>(gcry_md_read(state_->hash, GCRY_MD_BLAKE2B_512)), 64};
}

}  // namespace corvana::update
