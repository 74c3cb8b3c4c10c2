#pragma once
// The CSV reader looks at its text 64 bytes at a time: one bit per byte for
// each of the bytes that matter (quote, comma, line break). These are the
// masks, with vector instructions where the build has them (SSE2 on x86-64,
// SIMD128 in WebAssembly) and plain loops elsewhere. Internal to intake/.
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define CORVANA_CSV_BLOCKS_SSE2 1
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define CORVANA_CSV_BLOCKS_SIMD128 1
#endif

namespace corvana::csv_blocks {

inline constexpr int BLOCK = 64;

// Bit i stands for byte i of the block.
struct ByteMasks {
    std::uint64_t quotes = 0;      // '"'
    std::uint64_t commas = 0;      // ','
    std::uint64_t lineBreaks = 0;  // '\r' or '\n'
};

// The masks by one byte at a time: the reference, and the path of builds
// without vector instructions.
inline ByteMasks classifyPortable(const char* block) {
    ByteMasks m;
    for (int i = 0; i < BLOCK; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        switch (block[i]) {
            case '"': m.quotes |= bit; break;
            case ',': m.commas |= bit; break;
            case '\r':
            case '\n': m.lineBreaks |= bit; break;
            default: break;
        }
    }
    return m;
}

#if defined(CORVANA_CSV_BLOCKS_SSE2)

inline ByteMasks classify(const char* block) {
    const __m128i quote = _mm_set1_epi8('"'), comma = _mm_set1_epi8(','), cr = _mm_set1_epi8('\r'),
                  lf = _mm_set1_epi8('\n');
    ByteMasks m;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * k));
        const int shift = 16 * k;
        m.quotes |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)))} << shift;
        m.commas |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma)))} << shift;
        const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf));
        m.lineBreaks |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(breaks))} << shift;
    }
    return m;
}

#elif defined(CORVANA_CSV_BLOCKS_SIMD128)

inline ByteMasks classify(const char* block) {
    const v128_t quote = wasm_i8x16_splat('"'), comma = wasm_i8x16_splat(','), cr = wasm_i8x16_splat('\r'),
                 lf = wasm_i8x16_splat('\n');
    ByteMasks m;
    for (int k = 0; k < 4; ++k) {
        const v128_t v = wasm_v128_load(block + 16 * k);
        const int shift = 16 * k;
        m.quotes |= std::uint64_t{wasm_i8x16_bitmask(wasm_i8x16_eq(v, quote))} << shift;
        m.commas |= std::uint64_t{wasm_i8x16_bitmask(wasm_i8x16_eq(v, comma))} << shift;
        const v128_t breaks = wasm_v128_or(wasm_i8x16_eq(v, cr), wasm_i8x16_eq(v, lf));
        m.lineBreaks |= std::uint64_t{wasm_i8x16_bitmask(breaks)} << shift;
    }
    return m;
}

#else

inline ByteMasks classify(const char* block) { return classifyPortable(block); }

#endif

// Bit i of the result is the parity of bits 0..i of x: with x the quotes,
// the bytes after an odd number of quotes, that is, inside quotes.
inline std::uint64_t prefixParity(std::uint64_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

}  // namespace corvana::csv_blocks
