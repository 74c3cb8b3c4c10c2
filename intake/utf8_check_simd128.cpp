#include "intake/utf8_check_simd128.h"

#if defined(__wasm_simd128__)

#include <wasm_simd128.h>

#include <array>
#include <cstdint>
#include <cstring>

// The check reads 16 bytes at a time and looks at each byte together with the
// three before it, all sixteen positions at once:
// - Most faults show in two neighbouring bytes alone, and in only three of
//   their nibbles: the high and low nibble of the first byte and the high
//   nibble of the second. Each kind of such fault owns one bit; three
//   16-entry tables, indexed by those nibbles, hold the bits of the faults
//   each nibble can be part of, and a pair shows a fault exactly when its
//   three lookups share that fault's bit.
// - Two continuation bytes in a row are a fault of that kind too, except as
//   the third byte of a character from E0..FF or the fourth of one from
//   F0..FF; those places are found from the bytes two and three back and
//   cancel the bit.
// Runs of 64 ASCII bytes are skipped after one look at the character before
// them; the end of the text is checked as if ASCII followed it.

namespace corvana {

namespace {

// A set of nibbles, bit k for nibble k.
constexpr std::uint16_t nibbles(unsigned first, unsigned last) {
    std::uint16_t set = 0;
    for (unsigned k = first; k <= last; ++k) set |= std::uint16_t(1u << k);
    return set;
}
constexpr std::uint16_t ANY_NIBBLE = nibbles(0x0, 0xF);
constexpr std::uint16_t ASCII_HIGH = nibbles(0x0, 0x7);
constexpr std::uint16_t CONTINUATION_HIGH = nibbles(0x8, 0xB);
constexpr std::uint16_t LEAD_HIGH = nibbles(0xC, 0xF);

// A fault that a byte and the byte after it show by themselves.
struct PairFault {
    std::uint8_t bit;
    std::uint16_t firstHigh;   // high nibbles of the first byte
    std::uint16_t firstLow;    // low nibbles of the first byte
    std::uint16_t secondHigh;  // high nibbles of the second byte
};

// Expected as the third and fourth bytes of long characters; it must be the
// high bit, which the saturating subtraction in blockFaults leaves.
constexpr std::uint8_t TWO_CONTINUATIONS = 0x80;

constexpr PairFault PAIR_FAULTS[] = {
    // A lead byte followed by ASCII or another lead: a character cut short.
    {0x01, LEAD_HIGH, ANY_NIBBLE, ASCII_HIGH | LEAD_HIGH},
    // ASCII followed by a continuation byte: a stray continuation.
    {0x02, ASCII_HIGH, ANY_NIBBLE, CONTINUATION_HIGH},
    // C0 or C1 and a continuation: an overlong two-byte form.
    {0x04, nibbles(0xC, 0xC), nibbles(0x0, 0x1), CONTINUATION_HIGH},
    // E0 and 80..9F: an overlong three-byte form.
    {0x08, nibbles(0xE, 0xE), nibbles(0x0, 0x0), nibbles(0x8, 0x9)},
    // ED and A0..BF: a surrogate.
    {0x10, nibbles(0xE, 0xE), nibbles(0xD, 0xD), nibbles(0xA, 0xB)},
    // F0 and 80..8F: an overlong four-byte form; F5..FF begin no character.
    {0x20, nibbles(0xF, 0xF), nibbles(0x0, 0x0) | nibbles(0x5, 0xF), nibbles(0x8, 0x8)},
    // F4 and 90..BF: above U+10FFFF; F5..FF begin no character.
    {0x40, nibbles(0xF, 0xF), nibbles(0x4, 0xF), nibbles(0x9, 0xB)},
    // Two continuation bytes in a row: a fault unless a long character expects them (blockFaults).
    {TWO_CONTINUATIONS, CONTINUATION_HIGH, ANY_NIBBLE, CONTINUATION_HIGH},
};

// The lookup table of one nibble of the pair: entry k holds the bits of the
// faults whose set for that nibble holds k.
constexpr std::array<std::uint8_t, 16> nibbleTable(std::uint16_t PairFault::*nibbleSet) {
    std::array<std::uint8_t, 16> table{};
    for (const PairFault& fault : PAIR_FAULTS) {
        for (unsigned k = 0; k < 16; ++k) {
            if ((fault.*nibbleSet >> k) & 1u) table[k] |= fault.bit;
        }
    }
    return table;
}

constexpr auto FIRST_HIGH_TABLE = nibbleTable(&PairFault::firstHigh);
constexpr auto FIRST_LOW_TABLE = nibbleTable(&PairFault::firstLow);
constexpr auto SECOND_HIGH_TABLE = nibbleTable(&PairFault::secondHigh);

struct NibbleTables {
    v128_t firstHigh = wasm_v128_load(FIRST_HIGH_TABLE.data());
    v128_t firstLow = wasm_v128_load(FIRST_LOW_TABLE.data());
    v128_t secondHigh = wasm_v128_load(SECOND_HIGH_TABLE.data());
};

// Sixteen bytes of the text with the high nibble of each, which the block
// after this one needs again.
struct Block {
    v128_t bytes;
    v128_t highNibbles;
};

inline Block blockAt(const unsigned char* p) {
    const v128_t bytes = wasm_v128_load(p);
    return {bytes, wasm_v128_and(wasm_u16x8_shr(bytes, 4), wasm_u8x16_splat(0x0F))};
}

// Each position's byte `distance` places back, from this block and the one before.
template <int distance>
inline v128_t bytesBack(v128_t before, v128_t block) {
    constexpr int d = 16 - distance;
    return wasm_i8x16_shuffle(before, block, d, d + 1, d + 2, d + 3, d + 4, d + 5, d + 6, d + 7, d + 8, d + 9, d + 10,
                              d + 11, d + 12, d + 13, d + 14, d + 15);
}

// The faults of one block given the block before it: non-zero bytes at the
// positions of bytes that cannot stand where they are.
inline v128_t blockFaults(const Block& block, const Block& before, const NibbleTables& tables) {
    const v128_t back1 = bytesBack<1>(before.bytes, block.bytes);
    const v128_t back1High = bytesBack<1>(before.highNibbles, block.highNibbles);
    const v128_t back2 = bytesBack<2>(before.bytes, block.bytes);
    const v128_t back3 = bytesBack<3>(before.bytes, block.bytes);

    const v128_t pairFaults = wasm_v128_and(
        wasm_v128_and(wasm_i8x16_swizzle(tables.firstHigh, back1High),
                      wasm_i8x16_swizzle(tables.firstLow, wasm_v128_and(back1, wasm_u8x16_splat(0x0F)))),
        wasm_i8x16_swizzle(tables.secondHigh, block.highNibbles));

    // Where a continuation must follow a continuation: two bytes after
    // E0..FF or three after F0..FF. Subtracting with saturation leaves the
    // high bit set exactly where the byte back is at least E0 (or F0).
    const v128_t thirdOrFourth = wasm_v128_or(wasm_u8x16_sub_sat(back2, wasm_u8x16_splat(0xE0 - 0x80)),
                                              wasm_u8x16_sub_sat(back3, wasm_u8x16_splat(0xF0 - 0x80)));
    const v128_t expected = wasm_v128_and(thirdOrFourth, wasm_u8x16_splat(TWO_CONTINUATIONS));
    return wasm_v128_xor(pairFaults, expected);
}

// Non-zero when the block ends inside a character: a lead byte in its last
// position, E0..FF in the one before, F0..FF in the one before that.
inline v128_t unfinishedAtEnd(v128_t block) {
    const v128_t lastAllowed = wasm_u8x16_make(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                               0xF0 - 1, 0xE0 - 1, 0xC0 - 1);
    return wasm_u8x16_sub_sat(block, lastAllowed);
}

inline bool isAscii64(const unsigned char* p) {
    const v128_t any = wasm_v128_or(wasm_v128_or(wasm_v128_load(p), wasm_v128_load(p + 16)),
                                    wasm_v128_or(wasm_v128_load(p + 32), wasm_v128_load(p + 48)));
    return wasm_i8x16_bitmask(any) == 0;
}

}  // namespace

// Other text goes two blocks per turn of the loop: with more, the engine's
// machine code runs out of vector registers and gets slower.
bool isStrictUtf8Simd128(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    const NibbleTables tables;
    Block before{wasm_u8x16_splat(0), wasm_u8x16_splat(0)};  // the text starts as if after ASCII
    std::size_t i = 0;
    while (i + 64 <= n) {
        if (isAscii64(s + i)) {
            // Only a character left unfinished before the run can be wrong.
            if (wasm_v128_any_true(unfinishedAtEnd(before.bytes))) return false;
            before = blockAt(s + i + 48);
            i += 64;
        } else {
            const Block a = blockAt(s + i);
            const Block b = blockAt(s + i + 16);
            const v128_t faults = wasm_v128_or(blockFaults(a, before, tables), blockFaults(b, a, tables));
            if (wasm_v128_any_true(faults)) return false;
            before = b;
            i += 32;
        }
    }
    // The last 0..63 bytes, then zeros up to the block that holds the first
    // zero: a character that the end of the text cuts short meets ASCII
    // there, which is the fault it is.
    unsigned char last[64] = {};
    if (i < n) std::memcpy(last, s + i, n - i);
    for (std::size_t k = 0; k <= n - i; k += 16) {
        const Block block = blockAt(last + k);
        if (wasm_v128_any_true(blockFaults(block, before, tables))) return false;
        before = block;
    }
    return true;
}

}  // namespace corvana

#endif  // defined(__wasm_simd128__)
