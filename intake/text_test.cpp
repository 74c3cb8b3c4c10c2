#include <gtest/gtest.h>

#include "intake/text.h"

namespace corvana {
namespace {

TEST(Text, WhiteSpaceSetIsExact) {
    for (char32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0xA0, 0x1680, 0x2000, 0x2005, 0x200A, 0x2028,
                       0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF}) {
        EXPECT_TRUE(isWhiteSpace(c)) << std::hex << static_cast<unsigned>(c);
    }
    for (char32_t c : {0x08, 0x0E, 0x1F, 0x85, 0x200B, 0x180E, 0x3001, 0x41}) {
        EXPECT_FALSE(isWhiteSpace(c)) << std::hex << static_cast<unsigned>(c);
    }
}

TEST(Text, TrimRemoveCollapse) {
    const std::string s = "\xEF\xBB\xBF \t\xE3\x80\x80" "a\xC2\xA0 b\xE2\x80\x8B\xE2\x80\xA8\r\n";
    EXPECT_EQ(trim(s), "a\xC2\xA0 b\xE2\x80\x8B");  // U+200B is not white space
    EXPECT_EQ(removeWhiteSpace("接通 并成功\xE3\x80\x80回访 "), "接通并成功回访");
    EXPECT_EQ(collapseWhiteSpace("  RQ6 \t\xE3\x80\x80X  "), "RQ6 X");
    EXPECT_EQ(trim("\xC2\x85x\xC2\x85"), "\xC2\x85x\xC2\x85");  // U+0085 stays
    EXPECT_TRUE(isBlank(" \xE2\x80\x83 "));
    EXPECT_EQ(trim(""), "");
}

}  // namespace
}  // namespace corvana
