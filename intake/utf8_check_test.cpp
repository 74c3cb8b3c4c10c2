// The two implementations of the strict UTF-8 check (vectorised natively,
// portable everywhere) against each other and against a plain decoder of the
// well-formed byte sequences, on generated inputs: every string of up to three
// bytes, the edge sequences at every offset inside longer texts, and randomly
// damaged text.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "intake/utf8_check.h"

namespace corvana {
namespace {

// The well-formed byte sequences as the Unicode standard tabulates them, one
// character at a time: the reference both implementations must agree with.
bool referenceIsStrictUtf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    auto in = [&](std::size_t k, unsigned lo, unsigned hi) { return k < n && s[k] >= lo && s[k] <= hi; };
    while (i < n) {
        const unsigned b = s[i];
        std::size_t len = 0;
        if (b <= 0x7F) len = 1;
        else if (b >= 0xC2 && b <= 0xDF) len = in(i + 1, 0x80, 0xBF) ? 2 : 0;
        else if (b == 0xE0) len = in(i + 1, 0xA0, 0xBF) && in(i + 2, 0x80, 0xBF) ? 3 : 0;
        else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) len = in(i + 1, 0x80, 0xBF) && in(i + 2, 0x80, 0xBF) ? 3 : 0;
        else if (b == 0xED) len = in(i + 1, 0x80, 0x9F) && in(i + 2, 0x80, 0xBF) ? 3 : 0;
        else if (b == 0xF0) len = in(i + 1, 0x90, 0xBF) && in(i + 2, 0x80, 0xBF) && in(i + 3, 0x80, 0xBF) ? 4 : 0;
        else if (b >= 0xF1 && b <= 0xF3) len = in(i + 1, 0x80, 0xBF) && in(i + 2, 0x80, 0xBF) && in(i + 3, 0x80, 0xBF) ? 4 : 0;
        else if (b == 0xF4) len = in(i + 1, 0x80, 0x8F) && in(i + 2, 0x80, 0xBF) && in(i + 3, 0x80, 0xBF) ? 4 : 0;
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// Reports the first input on which an implementation disagrees with the reference.
::testing::AssertionResult allAgree(const std::string& bytes) {
    const bool expected = referenceIsStrictUtf8(bytes);
    const bool native = isStrictUtf8(bytes);
    const bool portable = isStrictUtf8Portable(bytes);
    if (native == expected && portable == expected) return ::testing::AssertionSuccess();
    std::string hex;
    for (unsigned char c : bytes) {
        static constexpr char DIGITS[] = "0123456789ABCDEF";
        hex += DIGITS[c >> 4];
        hex += DIGITS[c & 15];
        hex += ' ';
    }
    return ::testing::AssertionFailure() << "bytes " << hex << "(" << bytes.size() << "): expected " << expected
                                         << ", " << strictUtf8Implementation() << " " << native << ", portable "
                                         << portable;
}

TEST(StrictUtf8Check, NativeBuildRunsTheVectorisedCheck) {
    EXPECT_EQ(strictUtf8Implementation().rfind("vectorised", 0), 0u) << strictUtf8Implementation();
}

TEST(StrictUtf8Check, EveryStringOfUpToThreeBytes) {
    ASSERT_TRUE(allAgree(""));
    std::string s;
    for (unsigned a = 0; a < 256; ++a) {
        s.assign(1, static_cast<char>(a));
        ASSERT_TRUE(allAgree(s));
        for (unsigned b = 0; b < 256; ++b) {
            s.assign({static_cast<char>(a), static_cast<char>(b)});
            ASSERT_TRUE(allAgree(s));
            // Three bytes: the third varies only where the first two can still begin a character.
            if (a < 0xE0 || a > 0xF4 || b < 0x80 || b > 0xBF) continue;
            for (unsigned c = 0; c < 256; ++c) {
                s.assign({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
                ASSERT_TRUE(allAgree(s));
            }
        }
    }
}

struct EdgeCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

// Sequences at the edges of what is allowed, valid and not.
const std::vector<EdgeCase> EDGES = {
    {"TwoByteSmallest", "\xC2\x80"},
    {"TwoByteLargest", "\xDF\xBF"},
    {"OverlongTwoByte", "\xC1\xBF"},
    {"ThreeByteSmallest", "\xE0\xA0\x80"},
    {"OverlongThreeByte", "\xE0\x9F\xBF"},
    {"LastBeforeSurrogates", "\xED\x9F\xBF"},
    {"FirstSurrogate", "\xED\xA0\x80"},
    {"LastSurrogate", "\xED\xBF\xBF"},
    {"FirstAfterSurrogates", "\xEE\x80\x80"},
    {"LargestThreeByte", "\xEF\xBF\xBF"},
    {"FourByteSmallest", "\xF0\x90\x80\x80"},
    {"OverlongFourByte", "\xF0\x8F\xBF\xBF"},
    {"LargestCodePoint", "\xF4\x8F\xBF\xBF"},
    {"AboveUnicode", "\xF4\x90\x80\x80"},
    {"LeadF5", "\xF5\x80\x80\x80"},
    {"ByteFF", "\xFF"},
    {"StrayContinuation", "\x80"},
    {"ContinuationAfterComplete", "\xC3\xA9\xA9"},
    {"TruncatedTwoByte", "\xC3"},
    {"TruncatedThreeByte", "\xE5\x9B"},
    {"TruncatedFourByte", "\xF0\x9F\x98"},
    {"ThreeByteCutByAscii", "\xE5\x9B,"},
    {"FourByteCutByLead", "\xF0\x9F\xE5\x9B\x9E"},
    {"ChineseCharacter", "\xE5\x9B\x9E"},
    {"ByteOrderMark", "\xEF\xBB\xBF"},
};

class StrictUtf8Edges : public ::testing::TestWithParam<EdgeCase> {};

// Each sequence at every offset of a 150-byte text of ASCII, of Chinese and of
// four-byte characters, and at its very end: the implementations read in
// blocks of 8 to 64 bytes, so every position in a block and every crossing of
// a block boundary is seen.
TEST_P(StrictUtf8Edges, AgreeAtEveryOffset) {
    const std::string& edge = GetParam().bytes;
    for (const std::string unit : {"a", "\xE5\x9B\x9E", "\xF0\x9F\x98\x80"}) {
        std::string filler;
        while (filler.size() < 150) filler += unit;
        for (std::size_t offset = 0; offset <= filler.size(); offset += unit.size()) {
            std::string text = filler;
            text.insert(offset, edge);
            ASSERT_TRUE(allAgree(text)) << "offset " << offset;
            ASSERT_TRUE(allAgree(text.substr(0, offset + edge.size()))) << "at the end, offset " << offset;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, StrictUtf8Edges, ::testing::ValuesIn(EDGES),
                         [](const auto& info) { return std::string(info.param.name); });

// Valid text of mixed characters, damaged at random: a byte replaced, removed,
// or inserted, or the text cut short. Lengths up to 300 bytes.
TEST(StrictUtf8Check, RandomlyDamagedText) {
    std::mt19937_64 rng(20251215);
    const std::vector<std::string> units = {"a", ",", "\r\n", "9", "\xC3\xA9", "\xE5\x9B\x9E", "\xE8\xAE\xBF",
                                            "\xEF\xBB\xBF", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF"};
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const std::size_t length = rng() % 300;
        while (text.size() < length) text += units[rng() % units.size()];
        ASSERT_TRUE(allAgree(text));
        if (text.empty()) continue;
        const std::size_t at = rng() % text.size();
        switch (rng() % 4) {
            case 0: text[at] = static_cast<char>(rng() % 256); break;
            case 1: text.erase(at, 1); break;
            case 2: text.insert(at, 1, static_cast<char>(0x80 + rng() % 128)); break;
            default: text.resize(at); break;
        }
        ASSERT_TRUE(allAgree(text));
    }
}

}  // namespace
}  // namespace corvana
