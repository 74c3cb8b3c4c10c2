#include "intake/gb18030_encoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "intake/decode.h"
#include "intake/hex_test_support.h"
#include "intake/text.h"

namespace corvana {
namespace {

std::string utf8(char32_t c) {
    std::string s;
    appendUtf8(s, c);
    return s;
}

struct EncodeCase {
    const char* name;
    std::string text;  // UTF-8
    std::string hex;   // the expected gb18030 bytes
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class Gb18030EncoderCases : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Gb18030EncoderCases, EncodesToBytes) {
    EXPECT_EQ(toHex(encodeGb18030(GetParam().text)), GetParam().hex);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Gb18030EncoderCases,
    ::testing::Values(
        EncodeCase{"Empty", "", ""},
        EncodeCase{"AsciiWithLineEnds", "a,b\r\n", "612c620d0a"},
        EncodeCase{"ChineseHeader", "姓名,11月3日", "d0d5c3fb2c3131d4c233c8d5"},
        // The euro sign has its two-byte form; the single byte 0x80 only decodes.
        EncodeCase{"EuroSign", "€", "a2e3"},
        // A1 A1 and A3 A0 both decode to U+3000; the first is its encoding.
        EncodeCase{"IdeographicSpace", "\u3000", "a1a1"},
        // The vertical forms have two-byte forms since 2022 and keep their four-byte ones.
        EncodeCase{"TwoByteBeforeFourByte", "\uFE10", "a6d9"},
        EncodeCase{"FirstFourByte", "\u0080", "81308130"},
        EncodeCase{"PointerOutsideTheRanges", "\uE7C7", "8135f437"},
        EncodeCase{"ReplacementCharacter", "\uFFFD", "8431a437"},
        EncodeCase{"LastOfThePlane", "\uFFFF", "8431a439"},
        EncodeCase{"FirstSupplementary", "\U00010000", "90308130"},
        EncodeCase{"LastCodePoint", "\U0010FFFF", "e3329a35"},
        EncodeCase{"UnencodableE5E5", "a\uE5E5b", "613f62"},
        EncodeCase{"UnencodableFormerVerticalForm", "\uE78D", "3f"},
        EncodeCase{"InvalidUtf8IsReplacement", "a\xFF", "618431a437"}),
    [](const auto& info) { return std::string(info.param.name); });

// The private-use code points that no sequence decodes to.
bool isUnencodable(char32_t c) {
    return c == 0xE5E5 || (c >= 0xE78D && c <= 0xE796) || c == 0xE81E || c == 0xE826 || c == 0xE82B ||
           c == 0xE82C || c == 0xE832 || c == 0xE843 || c == 0xE854 || c == 0xE864;
}

// Every other code point comes back from its encoding: ASCII, the rest of
// the BMP (surrogates aside) and all supplementary planes, checked in blocks
// so that a failure names its block.
TEST(Gb18030Encoder, RoundTripsEveryCodePoint) {
    constexpr char32_t BLOCK = 0x1000;
    for (char32_t first = 0; first <= 0x10FFFF; first += BLOCK) {
        std::string text;
        for (char32_t c = first; c < first + BLOCK; ++c) {
            if ((c >= 0xD800 && c <= 0xDFFF) || isUnencodable(c)) continue;
            appendUtf8(text, c);
        }
        const std::string bytes = encodeGb18030(text);
        ASSERT_EQ(decodeGb18030(bytes), text) << "block U+" << std::hex << static_cast<unsigned>(first);
    }
    for (char32_t c = 0xE000; c < 0xF900; ++c) {
        if (isUnencodable(c)) EXPECT_EQ(encodeGb18030(utf8(c)), "?") << std::hex << static_cast<unsigned>(c);
    }
}

// Text that was encoded decodes through the CSV path (not valid UTF-8, so
// gb18030) to the same characters.
TEST(Gb18030Encoder, ChineseTextIsNotUtf8AndReadsBack) {
    const std::string text = "工号,姓名,11月1日\r\nA001,王晓雯,早班0830-1730\r\n";
    const std::string bytes = encodeGb18030(text);
    EXPECT_FALSE(isStrictUtf8(bytes));
    EXPECT_EQ(decodeCsvBytes(bytes), text);
    EXPECT_EQ(encodeGb18030(utf8(0x4E2D)), "\xD6\xD0");  // 中
}

}  // namespace
}  // namespace corvana
