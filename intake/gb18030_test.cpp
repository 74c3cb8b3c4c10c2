/*
 * Checks decodeGb18030 in three ways: fixed byte strings with their expected text, properties over
 * generated bytes, and a comparison with the output of a Node script. The fixed cases and the
 * script comparison hold both sides as hex through hexOrDash, so a mismatch prints as readable
 * digits and empty text shows as "-". The Node test reads pairs of input and expected hex until a
 * closing "end" line, whose number must match the pairs read. That test needs node on the PATH and
 * the script in the source tree.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "intake/decode.h"
#include "intake/hex_test_support.h"

namespace corvana {
namespace {

// Reads two digits a step, so "d0d5" gives the bytes D0 D5. An odd last digit is dropped, and a
// pair such as "zz" makes std::stoi throw.
std::string fromHex(std::string_view hex) {
    std::string out;
    if (hex == "-") return out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

// The reference file's form: hex digits, "-" for no bytes (as fromHex reads it).
std::string hexOrDash(std::string_view bytes) { return bytes.empty() ? "-" : toHex(bytes); }

// ---- fixed cases, one per rule of the decoder --------------------------------

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::string text;  // UTF-8
};

// Names the case in test listings (instead of a dump of its bytes).
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Gb18030Cases : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Gb18030Cases, DecodesToText) {
    EXPECT_EQ(hexOrDash(decodeGb18030(GetParam().bytes)), hexOrDash(GetParam().text));
}

const std::string FFFD = "\xEF\xBF\xBD";

// The Broken cases pin where decoding resumes. In 81 30 B0 B0 A1 the first lead becomes U+FFFD, 30
// is read again as "0", B0 B0 decodes as a pair, and A1 at the end gives another U+FFFD. Input
// that ends inside a sequence gives just one U+FFFD, as for 81 30 81. The NUL case passes a length
// of 3, since a plain literal would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Rules, Gb18030Cases,
    ::testing::Values(
        DecodeCase{"Empty", "", ""},
        DecodeCase{"Ascii", "a,b\r\n", "a,b\r\n"},
        DecodeCase{"AsciiWithNul", std::string("a\0b", 3), std::string("a\0b", 3)},
        DecodeCase{"ChineseHeader", "\xD0\xD5\xC3\xFB,\xB5\xE7\xBB\xB0", "姓名,电话"},
        DecodeCase{"IdeographicSpace", "\xA1\xA1", "\xE3\x80\x80"},
        DecodeCase{"A3A0IsIdeographicSpace", "\xA3\xA0", "\xE3\x80\x80"},
        DecodeCase{"SingleByteEuro", "\x80", "€"},
        DecodeCase{"TwoByteEuro", "\xA2\xE3", "€"},
        DecodeCase{"TrailAt0x80", "\x81\x80", "\xE4\xBA\x90"},  // U+4E90
        DecodeCase{"VerticalComma2022", "\xA6\xD9", "\xEF\xB8\x90"},  // U+FE10
        DecodeCase{"ByteFFAlone", "\xFF", FFFD},
        DecodeCase{"LeadAtEnd", "a\x81", "a" + FFFD},
        DecodeCase{"LeadThenAsciiTrail", "\x81 x", FFFD + " x"},
        DecodeCase{"LeadThen7F", "\x81\x7F", FFFD + "\x7F"},
        DecodeCase{"LeadThenFF", "\x81\xFFx", FFFD + "x"},
        DecodeCase{"FourByteFirst", "\x81\x30\x81\x30", "\xC2\x80"},
        DecodeCase{"FourByteSpecialPointer", "\x81\x35\xF4\x37", "\xEE\x9F\x87"},  // U+E7C7
        DecodeCase{"FourByteByteOrderMark", "\x84\x31\x95\x33", "\xEF\xBB\xBF"},
        DecodeCase{"FourByteReplacementCharacter", "\x84\x31\xA4\x37", FFFD},
        DecodeCase{"FourByteLastOfBmp", "\x84\x31\xA4\x39", "\xEF\xBF\xBF"},
        DecodeCase{"FourByteAfterBmp", "\x84\x31\xA5\x30", FFFD},
        DecodeCase{"FourByteFirstSupplementary", "\x90\x30\x81\x30", "\xF0\x90\x80\x80"},
        DecodeCase{"FourByteLastSupplementary", "\xE3\x32\x9A\x35", "\xF4\x8F\xBF\xBF"},
        DecodeCase{"FourByteBeyondUnicode", "\xE3\x32\x9A\x36", FFFD},
        DecodeCase{"FourByteLargest", "\xFE\x39\xFE\x39", FFFD},
        DecodeCase{"LeadDigitAtEnd", "\x81\x30", FFFD},
        DecodeCase{"LeadDigitLeadAtEnd", "\x81\x30\x81", FFFD},
        DecodeCase{"BrokenAtThirdByte", "\x81\x30 ", FFFD + "0 "},
        DecodeCase{"BrokenAtFourthByte", "\x81\x30\x81 ", FFFD + "0" + FFFD + " "},
        DecodeCase{"BrokenAtFourthByteByLead", "\x81\x30\xB0\xB0\xA1", FFFD + "0" + "鞍" + FFFD},
        DecodeCase{"BrokenAtThirdByteByFF", "\x81\x30\xFF\x30", FFFD + "0" + FFFD + "0"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every output is valid UTF-8, whatever the input, and ASCII passes through.
TEST(Gb18030Decoder, OutputIsAlwaysValidUtf8) {
    // One run of 131072 bytes holds every pair of byte values, so a sequence begun in one pair can
    // also run on into the next.
    std::string all;
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            all.push_back(static_cast<char>(a));
            all.push_back(static_cast<char>(b));
        }
    }
    EXPECT_TRUE(isStrictUtf8(decodeGb18030(all)));
    std::string ascii;
    for (int c = 0; c < 128; ++c) ascii.push_back(static_cast<char>(c));
    EXPECT_EQ(decodeGb18030(ascii), ascii);
}

// The output buffer grows past its first guess: a lone 0x80 or an error byte
// gives three output bytes for one input byte.
TEST(Gb18030Decoder, GrowsForOutputLongerThanInput) {
    std::string euros(100000, '\x80');
    std::string expected;
    for (int i = 0; i < 100000; ++i) expected += "€";
    EXPECT_EQ(decodeGb18030(euros), expected);
    // 5000 error bytes need 15000 bytes of output; the letters at both ends show that growing
    // keeps what was written before and what follows.
    const std::string junk = "x" + std::string(5000, '\xFF') + "y";
    std::string junkText = "x";
    for (int i = 0; i < 5000; ++i) junkText += FFFD;
    EXPECT_EQ(decodeGb18030(junk), junkText + "y");
}

// ---- comparison with the reference decoder of Node ---------------------------

std::string runReference() {
    // 2>&1 puts the script's error text into the same pipe, so the failure message below can quote
    // it.
    const std::string command =
        "node '" CORVANA_SOURCE_DIR "/tools/gb18030_reference.mjs' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string output;
    char buffer[65536];
    std::size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    const int status = pclose(pipe);
    if (status != 0) {
        ADD_FAILURE() << "`" << command << "` failed (status " << status
                      << "); this test needs Node.js on the PATH. Output:\n"
                      << output.substr(0, 2000);
        return {};
    }
    return output;
}

TEST(Gb18030Reference, MatchesNodeTextDecoder) {
    const std::string reference = runReference();
    ASSERT_FALSE(reference.empty()) << "no reference output from node";

    std::istringstream lines(reference);
    std::string input, expected;
    std::size_t cases = 0, failures = 0, declared = 0;
    // Extraction splits at white space, which is why empty bytes are written "-": a blank field
    // would shift every later pair.
    while (lines >> input >> expected) {
        if (input == "end") {
            declared = std::stoul(expected);
            break;
        }
        ++cases;
        const std::string got = hexOrDash(decodeGb18030(fromHex(input)));
        // The count rises for each mismatch, but only the first 20 are printed.
        if (got != expected && ++failures <= 20) {
            ADD_FAILURE() << "input " << input << "\n  expected " << expected << "\n  got      " << got;
        }
    }
    EXPECT_EQ(failures, 0u) << "of " << cases << " cases";
    // Without an "end" line declared stays 0, so output cut short after even one pair fails here.
    EXPECT_EQ(cases, declared) << "reference output is incomplete";
    EXPECT_GT(cases, 70000u);
}

}  // namespace
}  // namespace corvana
