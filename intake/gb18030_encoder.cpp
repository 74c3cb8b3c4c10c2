// The encoder is built from the decoder: on first use it decodes every
// two-byte and every four-byte sequence of the Basic Multilingual Plane once
// and keeps, for each code point, the first sequence that gives it. Encoding
// and decoding therefore agree by construction, and the decoder's index
// tables stay the only copy of the mapping.
#include "intake/gb18030_encoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "intake/decode.h"
#include "intake/text.h"

namespace corvana {

namespace {

constexpr std::uint32_t TWO_BYTE_POINTERS = 126 * 190;  // lead 0x81..0xFE, trail 0x40..0xFE without 0x7F
constexpr std::uint32_t FOUR_BYTE_BMP_POINTERS = 39420;  // 81 30 81 30 .. 84 31 A4 39
constexpr std::uint32_t SUPPLEMENTARY_FIRST_POINTER = 189000;  // 90 30 81 30 is U+10000

std::string twoBytes(std::uint32_t pointer) {
    const std::uint32_t trail = pointer % 190;
    return {static_cast<char>(0x81 + pointer / 190), static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x41))};
}

std::string fourBytes(std::uint32_t pointer) {
    return {static_cast<char>(0x81 + pointer / 12600), static_cast<char>(0x30 + pointer / 1260 % 10),
            static_cast<char>(0x81 + pointer / 10 % 126), static_cast<char>(0x30 + pointer % 10)};
}

// The one code point that a sequence decodes to, or none.
bool decodesToOne(const std::string& bytes, char32_t& codePoint) {
    const std::string text = decodeGb18030(bytes);
    std::size_t i = 0;
    codePoint = nextCodePoint(text, i);
    return i == text.size();
}

// For every BMP code point its sequence, packed big-endian into one number
// (a two-byte sequence is at most 0xFEFE, a four-byte one at least
// 0x81308130); 0 when no sequence decodes to it.
std::vector<std::uint32_t> buildBmpSequences() {
    std::vector<std::uint32_t> sequences(0x10000, 0);
    auto packed = [](const std::string& bytes) {
        std::uint32_t v = 0;
        for (const char b : bytes) v = v << 8 | static_cast<unsigned char>(b);
        return v;
    };
    char32_t c = 0;
    for (std::uint32_t pointer = 0; pointer < TWO_BYTE_POINTERS; ++pointer) {
        const std::string bytes = twoBytes(pointer);
        // An undecodable pair gives U+FFFD, which only a four-byte form encodes.
        if (decodesToOne(bytes, c) && c != 0xFFFD && sequences[c] == 0) sequences[c] = packed(bytes);
    }
    for (std::uint32_t pointer = 0; pointer < FOUR_BYTE_BMP_POINTERS; ++pointer) {
        const std::string bytes = fourBytes(pointer);
        if (decodesToOne(bytes, c) && c < 0x10000 && sequences[c] == 0) sequences[c] = packed(bytes);
    }
    return sequences;
}

const std::vector<std::uint32_t>& bmpSequences() {
    static const std::vector<std::uint32_t> sequences = buildBmpSequences();
    return sequences;
}

}  // namespace

std::string encodeGb18030(std::string_view utf8) {
    const std::vector<std::uint32_t>& bmp = bmpSequences();
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const char32_t c = nextCodePoint(utf8, i);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c >= 0x10000) {
            out += fourBytes(SUPPLEMENTARY_FIRST_POINTER + (c - 0x10000));
        } else if (const std::uint32_t v = bmp[c]; v > 0xFFFF) {
            for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
        } else if (v != 0) {
            out.push_back(static_cast<char>(v >> 8));
            out.push_back(static_cast<char>(v));
        } else {
            out.push_back('?');
        }
    }
    return out;
}

}  // namespace corvana
