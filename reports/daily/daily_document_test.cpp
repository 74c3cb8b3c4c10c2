/*
 * Renders a hand-built sample report to HTML and checks the resulting text. One test compares the
 * whole element with a golden file; the others count its parts, or change the sample and check the
 * cells that depend on the change. The sample holds the line and person figures but no totals or
 * averages, so expected values such as 63% must be worked out again whenever a sample figure
 * changes. Tables and rows are cut out of the markup by text search and a regular expression, not
 * by an HTML parser.
 */
#include "reports/daily/daily_document.h"

#include <gtest/gtest.h>

#include <regex>

#include "test_support/read_file.h"

namespace corvana {
namespace {

// All lines share one date and one month-to-date range, since the tests vary the figures and not
// the period. The rates inside the figures are given by hand, not computed here.
DailyLineReport line(CallStats daily, CallStats mtd, std::vector<PersonCallStats> people) {
    return DailyLineReport{"2025-11-03", "2025-10-08", "2025-11-03", daily, mtd, std::move(people)};
}

// Three staff on the roster, two on shift. The after-sales people come in
// another order and the fault-repair list lacks 王芳, so that the per-person
// table has to look every line up by name.
DailyReport sampleReport() {
    DailyReport d;
    d.date = "2025-11-03";
    d.attendance = Attendance{"2025-11-03", "11月3日", true, {"张伟", "李娜"}, 2};
    // The day figures sum to 24 and 15, which gives the 63% (15 / 24 = 62.5, rounded up) expected
    // below. The month figures sum to 235 and 142, which gives 60%.
    d.lines = {
        line({10, 6, 60}, {100, 70, 70}, {{"张伟", 6, 4, 67}, {"李娜", 3, 2, 67}, {"王芳", 0, 0, 0}}),
        line({8, 5, 63}, {80, 50, 63}, {{"王芳", 0, 0, 0}, {"李娜", 3, 2, 67}, {"张伟", 5, 3, 60}}),
        line({4, 1, 25}, {30, 9, 30}, {{"张伟", 2, 1, 50}, {"李娜", 2, 0, 0}, {"王芳", 0, 0, 0}}),
        line({2, 3, 150}, {20, 12, 60}, {{"张伟", 0, 0, 0}, {"李娜", 1, 2, 200}, {"王芳", 1, 1, 100}}),
        line({0, 0, 0}, {5, 1, 20}, {{"张伟", 0, 0, 0}, {"李娜", 0, 0, 0}}),
    };
    // Set by hand to match the three names above; the month average divides by this number and not
    // by the length of a people list.
    d.rosterPeopleCount = 3;
    return d;
}

// The golden file is laid out one element per line for reading; the element
// itself has no line breaks between its tags.
std::string unindent(const std::string& pretty) {
    std::string out;
    for (std::size_t i = 0; i < pretty.size(); ++i) {
        // Drops a line break together with the spaces that start the next line, so "<tr>\n  <td>"
        // becomes "<tr><td>". Spaces elsewhere in a line are kept and have to match the rendered
        // text.
        if (pretty[i] == '\n') {
            while (i + 1 < pretty.size() && pretty[i + 1] == ' ') ++i;
            continue;
        }
        out += pretty[i];
    }
    return out;
}

// Counts matches that do not overlap. The needle must not be empty, because the search would then
// never move forward.
std::size_t countOf(const std::string& s, const std::string& needle) {
    std::size_t n = 0;
    for (auto pos = s.find(needle); pos != std::string::npos; pos = s.find(needle, pos + needle.size())) ++n;
    return n;
}

// The rows of the n-th <table> (0-based), each as the list of its cells' markup.
std::vector<std::string> tableRows(const std::string& html, int n) {
    std::size_t pos = 0;
    // Each further search starts one character past the last hit, otherwise it would find the same
    // table again.
    for (int i = 0; i <= n; ++i) pos = html.find("<table", i == 0 ? 0 : pos + 1);
    const std::string table = html.substr(pos, html.find("</table>", pos) - pos);
    std::vector<std::string> rows;
    // The lazy group ends each match at the nearest closing tag; a greedy one would swallow all
    // rows into one. The dot does not match line breaks, so a row whose cell text holds one is not
    // found by this helper.
    const std::regex row("<tr[^>]*>(.*?)</tr>");
    for (auto it = std::sregex_iterator(table.begin(), table.end(), row); it != std::sregex_iterator(); ++it) {
        // Takes the whole match, not the group inside it, so that callers can also check the class
        // on the row tag.
        rows.push_back((*it)[0]);
    }
    return rows;
}

TEST(DailyDocument, MatchesTheHandCheckedGolden) {
    const std::string golden =
        unindent(test_support::readFile(std::string(CORVANA_SOURCE_DIR) + "/testdata/daily/golden_article.html"));
    // Stops here on an empty golden text, which would otherwise show up as a confusing mismatch of
    // the whole report.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(renderDailyReport(sampleReport()), golden);
}

TEST(DailyDocument, HasItsRootSectionsAndTables) {
    const std::string html = renderDailyReport(sampleReport());
    // With a start position of 0, rfind can match only at the very beginning, so this is a "starts
    // with" check. The row checks below use the same form.
    EXPECT_EQ(html.rfind("<article class=\"feishu-report daily-report\" data-copy-revision=\"daily-copy-v2\">", 0), 0u);
    // 10 is the length of the closing tag.
    EXPECT_EQ(html.substr(html.size() - 10), "</article>");
    EXPECT_EQ(countOf(html, "<article"), 1u);
    EXPECT_EQ(countOf(html, "<table"), 7u);
    EXPECT_EQ(countOf(html, "<table"), countOf(html, "</table>"));
    EXPECT_EQ(countOf(html, "class=\"report-section-title\""), 4u);
    EXPECT_EQ(countOf(html, "class=\"daily-subtitle\""), 3u);
    EXPECT_EQ(countOf(html, "<br>"), 3u);
    EXPECT_EQ(countOf(html, "</br>"), 0u);
    EXPECT_EQ(html.find('\n'), std::string::npos);

    struct Expect {
        int table;
        std::size_t rows;
        std::vector<std::size_t> cellsPerRow;
    };
    // Table number, row count, then the cells of each row. The day table's nine rows are the
    // summary, the header, five lines, the total and the average; the person table's five are the
    // header, three people and the total.
    const std::vector<Expect> tables = {
        {0, 9, {4, 4, 4, 4, 4, 4, 4, 4, 4}},
        {1, 5, {13, 13, 13, 13, 13}},
        {2, 8, {4, 4, 4, 4, 4, 4, 4, 4}},
        {3, 10, {6, 6, 6, 6, 6, 6, 6, 6, 6, 6}},
        {4, 2, {4, 4}},
        {5, 4, {3, 3, 3, 3}},
        {6, 6, {8, 8, 8, 8, 8, 8}},
    };
    for (const auto& e : tables) {
        const auto rows = tableRows(html, e.table);
        ASSERT_EQ(rows.size(), e.rows) << "table " << e.table;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // "<th" would also match "<thead", but the row text starts at its own row tag, so only
            // cells are counted.
            EXPECT_EQ(countOf(rows[r], "<td") + countOf(rows[r], "<th"), e.cellsPerRow[r])
                << "table " << e.table << " row " << r;
        }
    }
    // Row classes of the day table, and the header cells it carries in its body.
    const auto day = tableRows(html, 0);
    EXPECT_EQ(day[0].rfind("<tr class=\"daily-summary\">", 0), 0u);
    EXPECT_EQ(countOf(day[1], "<th>"), 4u);
    EXPECT_EQ(day[7].rfind("<tr class=\"daily-highlight\"><td>合计</td>", 0), 0u);
    EXPECT_EQ(day[8].rfind("<tr class=\"daily-soft\"><td>人均</td>", 0), 0u);
    EXPECT_EQ(html.find("<table><thead>"), html.find("<div class=\"daily-subtitle\">MTD外呼表现</div>") +
                                               std::string("<div class=\"daily-subtitle\">MTD外呼表现</div>").size());
}

// Clears both the names and the count, because the renderer gets them as separate fields and the
// average uses the count.
TEST(DailyDocument, NobodyOnShiftGivesZeroAndAnEmptyNamesCell) {
    DailyReport d = sampleReport();
    d.attendance.names.clear();
    d.attendance.count = 0;
    const std::string html = renderDailyReport(d);
    const auto day = tableRows(html, 0);
    EXPECT_EQ(day[0], "<tr class=\"daily-summary\"><td>当日在班人数：</td><td>0</td><td>当班人名：</td><td></td></tr>");
    // The average per head is 0 and 0 with the day total's own rate.
    EXPECT_EQ(day[8], "<tr class=\"daily-soft\"><td>人均</td><td>0</td><td>0</td><td>63%</td></tr>");
}

// Clears the people of every line but leaves the line figures alone. The total row must therefore
// still start with 10, the first line's own figure, while the person part shrinks to a single row
// of zeros: header, zero row and total make three.
TEST(DailyDocument, EmptyStaffGivesOneZeroRowAndZeroMonthAverage) {
    DailyReport d = sampleReport();
    for (DailyLineReport& line : d.lines) line.people.clear();
    d.rosterPeopleCount = 0;
    const std::string html = renderDailyReport(d);
    const auto person = tableRows(html, 1);
    ASSERT_EQ(person.size(), 3u);
    std::string zeros = "<tr><td></td>";
    for (int i = 0; i < 12; ++i) zeros += "<td>0</td>";
    EXPECT_EQ(person[1], zeros + "</tr>");
    EXPECT_EQ(person[2].rfind("<tr class=\"daily-highlight\"><td>总计</td><td>10</td>", 0), 0u);
    const auto mtd = tableRows(html, 2);
    EXPECT_EQ(mtd.back(), "<tr class=\"daily-soft\"><td>人均</td><td>0</td><td>0</td><td>60%</td></tr>");
}

// Angle brackets and the ampersand become entities and the no-break space becomes &nbsp;, while
// quotes, the apostrophe and the line break stay as they are.
TEST(DailyDocument, HostileNamesComeOutEscapedAndIntact) {
    const std::string hostile = "<script>alert(\"x\")</script> & 'Tom'\r\n\xC2\xA0李";
    const std::string escaped = "&lt;script&gt;alert(\"x\")&lt;/script&gt; &amp; 'Tom'\r\n&nbsp;李";
    DailyReport d = sampleReport();
    d.attendance.names = {hostile, "李娜"};
    // Both entries belong to 张伟, at index 0 in the first line and index 2 in the second. Renaming
    // both keeps them one person, so the row must join 6 and 4 with 5 and 3.
    d.lines[0].people[0].name = hostile;
    d.lines[1].people[2].name = hostile;
    const std::string html = renderDailyReport(d);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find("<td>当班人名：</td><td>" + escaped + "、李娜</td>"), std::string::npos);
    // The person row still finds the after-sales figures under the same name.
    EXPECT_NE(html.find("<tr><td>" + escaped + "</td><td>6</td><td>4</td><td>5</td><td>3</td>"), std::string::npos);
}

// A rate above 100 is printed as given and not capped: 6 out of 5 gives 120%.
TEST(DailyDocument, RateAboveHundredAndTitleWithoutLeadingZeros) {
    DailyReport d = sampleReport();
    d.date = "2025-01-05";
    d.lines[0].daily = {5, 6, 120};
    const std::string html = renderDailyReport(d);
    EXPECT_NE(html.find("<div class=\"report-title\"><strong>2025/1/5</strong></div>"), std::string::npos);
    EXPECT_NE(html.find("<tr><td>交付</td><td>5</td><td>6</td><td>120%</td></tr>"), std::string::npos);
}

}  // namespace
}  // namespace corvana
