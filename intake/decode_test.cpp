#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "intake/csv_table.h"
#include "intake/decode.h"
#include "intake/user_error.h"

namespace corvana {
namespace {

const std::string UTF8_BOM = "\xEF\xBB\xBF";
const std::string GB18030_BOM = "\x84\x31\x95\x33";

// "姓名,联系电话,回访结果\r\n张三,13800000000,成功\r\n" in both encodings.
const std::string UTF8_FILE = "姓名,联系电话,回访结果\r\n张三,13800000000,成功\r\n";
const std::string GB18030_FILE =
    "\xD0\xD5\xC3\xFB,\xC1\xAA\xCF\xB5\xB5\xE7\xBB\xB0,\xBB\xD8\xB7\xC3\xBD\xE1\xB9\xFB\r\n"
    "\xD5\xC5\xC8\xFD,13800000000,\xB3\xC9\xB9\xA6\r\n";

// ---- strict UTF-8 -------------------------------------------------------------

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
};

// Names the case in test listings (instead of a dump of its bytes).
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class DecodeStrictUtf8 : public ::testing::TestWithParam<Utf8Case> {};

// Valid input comes back unchanged; anything else goes down the gb18030 path
// as a whole.
TEST_P(DecodeStrictUtf8, ValidKeepsBytesInvalidUsesGb18030) {
    const auto& c = GetParam();
    EXPECT_EQ(isStrictUtf8(c.bytes), c.valid);
    EXPECT_EQ(decodeCsvBytes(c.bytes), c.valid ? c.bytes : decodeGb18030(c.bytes));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DecodeStrictUtf8,
    ::testing::Values(
        Utf8Case{"Empty", "", true},
        Utf8Case{"Chinese", "回访", true},
        Utf8Case{"TwoByteSmallest", "\xC2\x80", true},
        Utf8Case{"ThreeByteSmallest", "\xE0\xA0\x80", true},
        Utf8Case{"LastBeforeSurrogates", "\xED\x9F\xBF", true},
        Utf8Case{"FirstAfterSurrogates", "\xEE\x80\x80", true},
        Utf8Case{"FourByteSmallest", "\xF0\x90\x80\x80", true},
        Utf8Case{"LargestCodePoint", "\xF4\x8F\xBF\xBF", true},
        Utf8Case{"OverlongTwoByteC0", "a\xC0\x80", false},
        Utf8Case{"OverlongTwoByteC1", "\xC1\xBF", false},
        Utf8Case{"OverlongThreeByte", "\xE0\x80\x80", false},
        Utf8Case{"OverlongThreeByteHigh", "\xE0\x9F\xBF", false},
        Utf8Case{"OverlongFourByte", "\xF0\x80\x80\x80", false},
        Utf8Case{"OverlongFourByteHigh", "\xF0\x8F\xBF\xBF", false},
        Utf8Case{"FirstSurrogate", "\xED\xA0\x80", false},
        Utf8Case{"LastSurrogate", "\xED\xBF\xBF", false},
        Utf8Case{"AboveUnicode", "\xF4\x90\x80\x80", false},
        Utf8Case{"LeadF5", "\xF5\x80\x80\x80", false},
        Utf8Case{"ByteFF", "x\xFF", false},
        Utf8Case{"TruncatedTwoByteAtEnd", "abc\xC3", false},
        Utf8Case{"TruncatedThreeByteAtEnd", "\xE5\x9B", false},
        Utf8Case{"TruncatedFourByteAtEnd", "\xF0\x9F\x98", false},
        Utf8Case{"TruncatedBeforeAscii", "\xE5\x9B,x", false},
        Utf8Case{"StrayContinuation", "a\x80z", false},
        Utf8Case{"ContinuationAfterComplete", "\xC3\xA9\xA9", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeCsvBytes, DropsOneUtf8ByteOrderMark) {
    EXPECT_EQ(decodeCsvBytes(UTF8_BOM + UTF8_FILE), UTF8_FILE);
    EXPECT_EQ(decodeCsvBytes(UTF8_FILE), UTF8_FILE);
    EXPECT_EQ(decodeCsvBytes(UTF8_BOM), "");
    EXPECT_EQ(decodeCsvBytes(UTF8_BOM + UTF8_BOM + "a"), UTF8_BOM + "a");
}

// One bad byte anywhere sends the whole file down the gb18030 path: the
// valid UTF-8 around it is read as gb18030 too, and no mark is dropped.
TEST(DecodeCsvBytes, OneInvalidByteMakesTheWholeFileGb18030) {
    const std::string file = UTF8_BOM + UTF8_FILE;
    for (std::size_t at : {std::size_t{0}, std::size_t{3}, file.size() / 2, file.size()}) {
        std::string bytes = file;
        bytes.insert(at, "\xFF");
        SCOPED_TRACE(at);
        const std::string text = decodeCsvBytes(bytes);
        EXPECT_EQ(text, decodeGb18030(bytes));
        EXPECT_EQ(text.find("姓名"), std::string::npos);
        EXPECT_TRUE(isStrictUtf8(text));
    }
}

TEST(DecodeCsvBytes, Gb18030FileReadsLikeTheUtf8File) {
    EXPECT_EQ(decodeCsvBytes(GB18030_FILE), UTF8_FILE);
    // The gb18030 mark becomes U+FEFF, which the parser removes from the first header.
    EXPECT_EQ(decodeCsvBytes(GB18030_BOM + GB18030_FILE), UTF8_BOM + UTF8_FILE);

    const CsvTable fromUtf8 = parseCsv(decodeCsvBytes(UTF8_BOM + UTF8_FILE), "u.csv");
    const CsvTable fromGb = parseCsv(decodeCsvBytes(GB18030_BOM + GB18030_FILE), "g.csv");
    EXPECT_EQ(fromGb.headers(), (std::vector<std::string>{"姓名", "联系电话", "回访结果"}));
    EXPECT_EQ(fromGb.headers(), fromUtf8.headers());
    ASSERT_EQ(fromGb.rowCount(), 1u);
    EXPECT_EQ(fromGb.cell(0, fromGb.column("回访结果")), "成功");
}

TEST(DecodeCsvBytes, AsciiIsTheSameOnBothPaths) {
    std::string ascii;
    for (int c = 0; c < 128; ++c) ascii.push_back(static_cast<char>(c));
    ascii += "name,phone\r\nA,1\n";
    EXPECT_EQ(decodeCsvBytes(ascii), ascii);
    EXPECT_EQ(decodeGb18030(ascii), ascii);
}

// Files in other encodings, or no text at all, take the gb18030 path and give
// some text or the empty-file error, never a crash.
TEST(DecodeCsvBytes, BinaryJunkDoesNotCrash) {
    std::vector<std::string> files;
    files.push_back(std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0", 33));
    std::string utf16le = "\xFF\xFE";
    for (char c : std::string("name,phone\r\nA,1\r\n")) {
        utf16le.push_back(c);
        utf16le.push_back('\0');
    }
    files.push_back(utf16le);
    std::uint32_t seed = 12345;
    for (int f = 0; f < 50; ++f) {
        std::string bytes;
        for (int i = 0; i < 1 + f * 41; ++i) {
            seed = seed * 1664525u + 1013904223u;
            bytes.push_back(static_cast<char>(seed >> 24));
        }
        files.push_back(bytes);
    }
    for (const std::string& bytes : files) {
        const std::string text = decodeCsvBytes(bytes);
        EXPECT_TRUE(isStrictUtf8(text));
        try {
            const CsvTable table = parseCsv(text, "junk.csv");
            EXPECT_GT(table.columnCount(), 0u);
        } catch (const UserError& e) {
            EXPECT_STREQ(e.what(), "CSV文件为空");
        }
    }
    // The UTF-16 file does not turn into the ASCII text it holds.
    const CsvTable utf16 = parseCsv(decodeCsvBytes(utf16le), "utf16.csv");
    EXPECT_NE(utf16.headers(), (std::vector<std::string>{"name", "phone"}));
}

}  // namespace
}  // namespace corvana
