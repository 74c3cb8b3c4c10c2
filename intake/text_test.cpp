/*
 * Pins down the white-space set from both sides, with characters that belong to it and near misses
 * that do not, then runs the trimming, removing and collapsing functions on mixed text.
 */
#include <gtest/gtest.h>

#include <string>

#include "intake/text.h"

namespace corvana {
namespace {

// Each character in UTF-8, with its code point for the failure message.
struct Character {
    unsigned codePoint;
    std::string utf8;
};

TEST(Text, WhiteSpaceSetIsExact) {
    const Character whiteSpace[] = {
        {0x09, "\x09"}, {0x0A, "\x0A"}, {0x0B, "\x0B"}, {0x0C, "\x0C"}, {0x0D, "\x0D"}, {0x20, " "},
        {0xA0, "\xC2\xA0"}, {0x1680, "\xE1\x9A\x80"}, {0x2000, "\xE2\x80\x80"}, {0x2005, "\xE2\x80\x85"},
        {0x200A, "\xE2\x80\x8A"}, {0x2028, "\xE2\x80\xA8"}, {0x2029, "\xE2\x80\xA9"},
        {0x202F, "\xE2\x80\xAF"}, {0x205F, "\xE2\x81\x9F"}, {0x3000, "\xE3\x80\x80"},
        {0xFEFF, "\xEF\xBB\xBF"},
    };
    for (const auto& c : whiteSpace) {
        // The x on each side shows that the length covers the one character and that the search
        // may start in mid-text.
        EXPECT_EQ(whiteSpaceAt("x" + c.utf8 + "x", 1), c.utf8.size()) << std::hex << c.codePoint;
        EXPECT_TRUE(isBlank(c.utf8)) << std::hex << c.codePoint;
        EXPECT_EQ(trim(c.utf8 + "x" + c.utf8), "x") << std::hex << c.codePoint;
    }
    // Several of these sit right beside a member: 08 and 0E around 09..0D, U+200B after U+200A,
    // U+3001 after U+3000.
    const Character notWhiteSpace[] = {
        {0x08, "\x08"}, {0x0E, "\x0E"}, {0x1F, "\x1F"}, {0x85, "\xC2\x85"}, {0x200B, "\xE2\x80\x8B"},
        {0x180E, "\xE1\xA0\x8E"}, {0x3001, "\xE3\x80\x81"}, {0x41, "A"},
    };
    for (const auto& c : notWhiteSpace) {
        EXPECT_EQ(whiteSpaceAt("x" + c.utf8 + "x", 1), 0u) << std::hex << c.codePoint;
        EXPECT_FALSE(isBlank(c.utf8)) << std::hex << c.codePoint;
        EXPECT_EQ(trim(c.utf8), c.utf8) << std::hex << c.codePoint;
    }
}

TEST(Text, TrimRemoveCollapse) {
    // The literal is split before the a because a hexadecimal escape would otherwise take that
    // letter as another digit.
    const std::string s = "\xEF\xBB\xBF \t\xE3\x80\x80" "a\xC2\xA0 b\xE2\x80\x8B\xE2\x80\xA8\r\n";
    EXPECT_EQ(trim(s), "a\xC2\xA0 b\xE2\x80\x8B");  // U+200B is not white space
    EXPECT_EQ(removeWhiteSpace("接通 并成功\xE3\x80\x80回访 "), "接通并成功回访");
    EXPECT_EQ(collapseWhiteSpace("  RQ6 \t\xE3\x80\x80X  "), "RQ6 X");
    // U+0085 shares its lead byte C2 with U+00A0, so it gets as far as the decoding before it is
    // refused.
    EXPECT_EQ(trim("\xC2\x85x\xC2\x85"), "\xC2\x85x\xC2\x85");  // U+0085 stays
    EXPECT_TRUE(isBlank(" \xE2\x80\x83 "));
    EXPECT_EQ(trim(""), "");
}

}  // namespace
}  // namespace corvana
