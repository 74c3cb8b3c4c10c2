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

// Sixteen bytes in a vector register, and the mask of those equal to c.
#if defined(CORVANA_CSV_BLOCKS_SSE2)
using Bytes16 = __m128i;
inline Bytes16 load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline std::uint64_t equalBits(Bytes16 v, char c) {
    return static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
}
#elif defined(CORVANA_CSV_BLOCKS_SIMD128)
using Bytes16 = v128_t;
inline Bytes16 load16(const char* p) { return wasm_v128_load(p); }
inline std::uint64_t equalBits(Bytes16 v, char c) { return wasm_i8x16_bitmask(wasm_i8x16_eq(v, wasm_i8x16_splat(c))); }
#endif

#if defined(CORVANA_CSV_BLOCKS_SSE2) || defined(CORVANA_CSV_BLOCKS_SIMD128)

inline ByteMasks classify(const char* block) {
    ByteMasks m;
    for (int k = 0; k < 4; ++k) {
        const Bytes16 v = load16(block + 16 * k);
        const int shift = 16 * k;
        m.quotes |= equalBits(v, '"') << shift;
        m.commas |= equalBits(v, ',') << shift;
        m.lineBreaks |= (equalBits(v, '\r') | equalBits(v, '\n')) << shift;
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
