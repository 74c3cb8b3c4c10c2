/*
 * Checks the exported HTML document and the file names made from report titles. The stylesheet is
 * private to the code under test, so stylesheetOf cuts it out of a built document, and the tests
 * of its shape and of the whole document share that one copy. The file name cases run as one
 * parameterised test.
 */
#include "output/report_document.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>

namespace corvana {
namespace {

// The stylesheet that a document carries in its head.
std::string stylesheetOf(const std::string& doc) {
    // Both searches find the first match, which is the document's own style element as long as the
    // title holds no such tag. The 7 skips the length of "<style>".
    const auto start = doc.find("<style>");
    const auto end = doc.find("</style>");
    if (start == std::string::npos || end == std::string::npos) return {};
    return doc.substr(start + 7, end - start - 7);
}

// Filled before the tests run. The element must not be empty, because buildReportDocument returns
// an empty text without one and there would be no stylesheet to cut out.
const std::string REPORT_STYLESHEET = stylesheetOf(buildReportDocument("t", "<article></article>"));

TEST(ReportStylesheet, HasItsFixedLengthAndShape) {
    const std::string_view css = REPORT_STYLESHEET;
    // A deliberate change to the stylesheet must update this length, the line counts below and the
    // length stated in the header.
    EXPECT_EQ(css.size(), 2383u);
    // With ASCII only, the size in bytes is also the number of characters.
    EXPECT_TRUE(std::all_of(css.begin(), css.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    EXPECT_EQ(css.substr(0, 19), "\n  .feishu-report{f");
    EXPECT_EQ(css.substr(css.size() - 13), "height:36px}\n");
    // One leading line break plus one at the end of each of the 21 rule lines.
    EXPECT_EQ(std::count(css.begin(), css.end(), '\n'), 22);
    // Every rule line is indented by two spaces and ends with "}".
    std::size_t lineStart = 1;
    int lines = 0;
    while (lineStart < css.size()) {
        // The text ends with a line break, so each search from a line's start finds one and the
        // last step leaves lineStart at the size, which ends the loop.
        const std::size_t end = css.find('\n', lineStart);
        const std::string_view line = css.substr(lineStart, end - lineStart);
        EXPECT_EQ(line.substr(0, 2), "  ") << line;
        // Rules out a deeper indent, which the check of the first two characters would let
        // through.
        EXPECT_NE(line[2], ' ') << line;
        EXPECT_EQ(line.back(), '}') << line;
        lineStart = end + 1;
        ++lines;
    }
    EXPECT_EQ(lines, 21);
}

TEST(ReportStylesheet, CarriesTheDocumentTableAndDailyRules) {
    const std::string_view css = REPORT_STYLESHEET;
    for (std::string_view rule :
         {"font-family:Arial,\"Microsoft YaHei\",sans-serif",
          ".feishu-report table{border-collapse:collapse;width:100%;table-layout:fixed;margin:12px 0 18px;font-size:11px}",
          ".feishu-report td{padding:6px 4px;",
          ".daily-report .daily-highlight td{background:#fffec9}",
          ".daily-report .daily-soft td{background:#fbfdf1}",
          ".daily-report .blank-row td{height:38px}"}) {
        EXPECT_NE(css.find(rule), std::string_view::npos) << rule;
    }
}

TEST(BuildReportDocument, IsTheSevenPiecesInOrder) {
    const std::string element =
        "<article class=\"feishu-report daily-report\" data-copy-revision=\"daily-copy-v2\">"
        "<div class=\"report-title\"><strong>2025/11/3</strong></div></article>";
    const std::string doc = buildReportDocument("2025/11/3", element);
    const std::string expected = "<!doctype html><html><head><meta charset=\"utf-8\"><title>2025/11/3</title><style>" +
                                 std::string(REPORT_STYLESHEET) + "</style></head><body>" + element +
                                 "</body></html>";
    EXPECT_EQ(doc, expected);
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(doc.rfind("<!doctype html>", 0), 0u);
    // The only line breaks are the stylesheet's.
    EXPECT_EQ(std::count(doc.begin(), doc.end(), '\n'), 22);
}

TEST(BuildReportDocument, KeepsTheElementsOwnLineBreaksAndTitleText) {
    // The CR LF inside the cell must come out unchanged, and the title keeps its slashes here;
    // only reportFileName replaces them.
    const std::string element = "<article class=\"feishu-report\"><td class=\"long\">a\r\nb</td></article>";
    const std::string doc = buildReportDocument("2025-11/3-2025-11/9回访简报", element);
    EXPECT_NE(doc.find("<title>2025-11/3-2025-11/9回访简报</title>"), std::string::npos);
    EXPECT_NE(doc.find("<body>" + element + "</body>"), std::string::npos);
}

TEST(BuildReportDocument, IsEmptyWithoutAnElement) { EXPECT_EQ(buildReportDocument("2025/11/3", ""), ""); }

struct FileNameCase {
    const char* name;
    // A std::string and not a C string, because the control character case holds a zero byte that
    // would cut a C string short.
    std::string title;
    std::string fileName;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FileNameCase& c, std::ostream* os) { *os << c.name; }

class ReportFileNameCases : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(ReportFileNameCases, Converts) { EXPECT_EQ(reportFileName(GetParam().title), GetParam().fileName); }

// The names become part of the test names, where GoogleTest takes only letters, digits and
// underscores. A two-byte C1 control character gives one underscore, since whole code points are
// replaced, while CR LF gives two. The literals are split before "b" so that the hex escape does
// not swallow it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportFileNameCases,
    ::testing::Values(FileNameCase{"dailyTitle", "2025/11/3", "2025-11-3"},
                      FileNameCase{"weeklyTitle", "2025-11/3-2025-11/9回访简报", "2025-11-3-2025-11-9回访简报"},
                      FileNameCase{"noDate", "日报", "日报"},
                      FileNameCase{"forbiddenCharacters", "a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
                      FileNameCase{"controlCharacters", std::string("a\tb\r\nc\x7F") + std::string(1, '\0') + "d",
                                   "a_b__c__d"},
                      FileNameCase{"c1ControlCharacter", "a\xC2\x85" "b", "a_b"},
                      FileNameCase{"fullWidthKept", "（完成✔）：", "（完成✔）："},
                      FileNameCase{"notUtf8", "a\xFF" "b", "a_b"},
                      FileNameCase{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvana
