#include "intake/utf8_check.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(CORVANA_SIMD_UTF8)
#include <simdjson.h>
#endif
#include "intake/utf8_check_simd128.h"

#if defined(__EMSCRIPTEN__) && !defined(__wasm_simd128__)
#error "the WebAssembly build checks UTF-8 on 128-bit vectors: compile it with -msimd128"
#endif

namespace corvana {

namespace {

// The portable check is an automaton over bytes whose states are shift
// amounts: ROWS[b] holds, at bit position `state`, the six-bit state that
// byte b leads to. One shift per byte and no branch; the error state is 0 and
// leads only to itself, so the loop may look for it rarely.
enum : unsigned {
    ERROR = 0,
    ACCEPT = 6,  // between characters
    TAIL1 = 12,  // one continuation byte 80..BF to go
    TAIL2 = 18,
    TAIL3 = 24,
    AFTER_E0 = 30,  // next A0..BF (no overlong three-byte form), then one more
    AFTER_ED = 36,  // next 80..9F (no surrogate), then one more
    AFTER_F0 = 42,  // next 90..BF (no overlong four-byte form), then two more
    AFTER_F4 = 48,  // next 80..8F (nothing above U+10FFFF), then two more
};

constexpr std::uint64_t at(unsigned state, unsigned next) { return std::uint64_t{next} << state; }

constexpr std::uint64_t row(unsigned b) {
    std::uint64_t r = 0;
    if (b < 0x80) r |= at(ACCEPT, ACCEPT);
    else if (b >= 0xC2 && b <= 0xDF) r |= at(ACCEPT, TAIL1);
    else if (b == 0xE0) r |= at(ACCEPT, AFTER_E0);
    else if (b == 0xED) r |= at(ACCEPT, AFTER_ED);
    else if (b >= 0xE1 && b <= 0xEF) r |= at(ACCEPT, TAIL2);
    else if (b == 0xF0) r |= at(ACCEPT, AFTER_F0);
    else if (b >= 0xF1 && b <= 0xF3) r |= at(ACCEPT, TAIL3);
    else if (b == 0xF4) r |= at(ACCEPT, AFTER_F4);
    if (b >= 0x80 && b <= 0xBF) {
        r |= at(TAIL1, ACCEPT) | at(TAIL2, TAIL1) | at(TAIL3, TAIL2);
        if (b >= 0xA0) r |= at(AFTER_E0, TAIL1);
        if (b <= 0x9F) r |= at(AFTER_ED, TAIL1);
        if (b >= 0x90) r |= at(AFTER_F0, TAIL2);
        if (b <= 0x8F) r |= at(AFTER_F4, TAIL2);
    }
    return r;
}

constexpr std::array<std::uint64_t, 256> makeRows() {
    std::array<std::uint64_t, 256> rows{};
    for (unsigned b = 0; b < 256; ++b) rows[b] = row(b);
    return rows;
}

constexpr std::array<std::uint64_t, 256> ROWS = makeRows();

// The state after byte b; `state` may carry a whole row, of which the shift
// uses the low six bits (as the processor's shift does, hence no extra step).
inline std::uint64_t step(std::uint64_t state, unsigned char b) { return ROWS[b] >> (state & 63); }

constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ull;

}  // namespace

// Between characters, runs of ASCII are skipped sixteen or eight bytes at a
// time; everything else goes through the automaton eight bytes at a time.
bool isStrictUtf8Portable(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::uint64_t state = ACCEPT;
    std::size_t i = 0;
    while (i + 16 <= n) {
        if ((state & 63) == ACCEPT) {
            std::uint64_t w[2];
            std::memcpy(w, s + i, 16);
            if (((w[0] | w[1]) & HIGH_BITS) == 0) {
                i += 16;
                continue;
            }
            if ((w[0] & HIGH_BITS) == 0) {
                i += 8;
                continue;
            }
        }
        for (std::size_t k = 0; k < 8; ++k) state = step(state, s[i + k]);
        if ((state & 63) == ERROR) return false;
        i += 8;
    }
    for (; i < n; ++i) state = step(state, s[i]);
    return (state & 63) == ACCEPT;
}

#if defined(CORVANA_SIMD_UTF8)

bool isStrictUtf8(std::string_view bytes) { return simdjson::validate_utf8(bytes.data(), bytes.size()); }

std::string strictUtf8Implementation() {
    return "vectorised (" + simdjson::get_active_implementation()->name() + ")";
}

#elif defined(__wasm_simd128__)

bool isStrictUtf8(std::string_view bytes) { return isStrictUtf8Simd128(bytes); }

std::string strictUtf8Implementation() { return "vectorised (wasm simd128)"; }

#else

bool isStrictUtf8(std::string_view bytes) { return isStrictUtf8Portable(bytes); }

std::string strictUtf8Implementation() { return "portable"; }

#endif

}  // namespace corvana
