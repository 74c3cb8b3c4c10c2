/*
 * Checks the daily call figures by feeding small CSV texts through parseCsv into
 * buildDailyLineReport and comparing the returned counts with hand-worked values. A table of cases
 * covers single rules of counting, while two bulk tests build large lists and compare the report
 * with countPlainly, a slow recount that shares only the cell readers with it. The remaining tests
 * pin the start of the month to date, the order of errors, the sums and per-head figures, and the
 * order of DAILY_LINES(), on which the indexes used throughout depend.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <random>
#include <string>
#include <vector>

#include "intake/csv_table.h"
#include "intake/dates.h"
#include "intake/numbers.h"
#include "intake/user_error.h"
#include "reports/daily/call_stats.h"

namespace corvana {
namespace {

// A general call list with three attempts; rows follow this header.
const std::string GENERAL_HEADER =
    "回访人,首呼时间,首呼接通情况,二呼时间,二呼接通情况,三呼时间（二呼未完成回访）,三呼接通情况,最终成功回访时间\n";
// A low-score list; its final-success column must be ignored.
const std::string LOW_SCORE_HEADER = "回访人,首呼时间,首呼接通情况,二呼时间,二呼接通情况,最终成功回访时间\n";

// The lines that read these headers: 交付 counts three attempts under the
// general rule, 随手评低分 two under its own rule.
const DailyLine& GENERAL_LINE = DAILY_LINES()[0];
// Picked by position, so the tests rely on index 2 being the line with the low-score rule;
// FiveLinesInReportOrder holds that order in place.
const DailyLine& LOW_SCORE_LINE = DAILY_LINES()[2];

// Which half of the report a case compares. It has no effect on a case that names an agent,
// because people are counted for the day only.
enum class Window { day, monthToDate };

// One counting example. The rule picks both the header and the line, so the rows must fit that
// header: eight cells under the general one, six under the low-score one.
struct CountCase {
    const char* name;
    CountingRule rule;
    std::string rows;  // CSV lines after the header
    Window window;     // of 3 November 2025: the day, or the month to date from 8 October
    const char* agent;  // counts only this person's calls of the day when not empty
    CallStats expected;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

// Drops the name, so that one person's figures can be compared with the same expected CallStats as
// a whole line's.
CallStats statsOf(const PersonCallStats& p) { return {p.outbound, p.connected, p.connectionRate}; }

class CountCases : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountCases, CountsAttemptsAndSuccesses) {
    const auto& c = GetParam();
    const bool general = c.rule == CountingRule::general;
    // The header has to match the line chosen below, as the line's check raises an error when
    // attempt columns are missing.
    const CsvTable t = parseCsv((general ? GENERAL_HEADER : LOW_SCORE_HEADER) + c.rows, "calls.csv");
    const std::string agent = c.agent;
    const DailyLineReport r = buildDailyLineReport(general ? GENERAL_LINE : LOW_SCORE_LINE, t, "2025-11-03",
                                                   agent.empty() ? std::vector<std::string>{}
                                                                 : std::vector<std::string>{agent});
    if (!agent.empty()) {
        // Asserted, not just expected: the next line reads people[0], which must not happen on an
        // empty vector.
        ASSERT_EQ(r.people.size(), 1u);
        EXPECT_EQ(statsOf(r.people[0]), c.expected);
    } else {
        EXPECT_EQ(c.window == Window::day ? r.daily : r.mtd, c.expected);
    }
}

constexpr auto G = CountingRule::general;
constexpr auto L = CountingRule::lowScore;
constexpr auto DAY = Window::day;
constexpr auto MTD = Window::monthToDate;

// In the general cases the connected count comes from the last column alone, so it is independent
// of the attempts: connectedMayExceedOutbound has one attempt and two successes, giving 200. In
// monthToDateWindow the window runs from 8 October to 3 November inclusive. The attempts of 7
// October and 4 November fall outside, leaving two; of the successes only that of 8 October
// counts, so the rate is 50. Each case's name becomes the test's name and must therefore be unique
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, CountCases,
    ::testing::Values(
        CountCase{"otherResultIsNoCall", G, "甲,2025-11-03 10:00,预约回访,,,,,\n", DAY, "", {0, 0, 0}},
        CountCase{"emptyResultIsNoCall", G, "甲,2025-11-03 10:00,,,,,,\n", DAY, "", {0, 0, 0}},
        CountCase{"resultWithBlanksCounts", G, "甲,2025-11-03,接通 并成功回访 ,,,,,2025-11-03\n", DAY, "",
                  {1, 1, 100}},
        CountCase{"timeOfDayIgnoredAndEndOutside", G,
                  "甲,2025-11-03 18:30:00,空号,2025-11-04 00:00:00,空号,2025-11-02 23:59:59,空号,\n", DAY, "",
                  {1, 0, 0}},
        CountCase{"successWithoutAttemptInWindow", G, "甲,2025-11-02,接通并成功回访,,,,,2025-11-03 09:00\n", DAY,
                  "", {0, 1, 0}},
        CountCase{"everyAttemptOfARowCounts", G,
                  "甲,2025/11/3,未接通/通话中/拒接,2025年11月3日,接通但拒绝回访,2025-11-3,接通并成功回访,"
                  "2025-11-03\n",
                  DAY, "", {3, 1, 33}},
        CountCase{"connectedMayExceedOutbound", G,
                  "甲,2025-11-03,空号,,,,,2025-11-03\n乙,,,,,,,2025-11-03\n", DAY, "", {1, 2, 200}},
        CountCase{"rowsAreNeverMerged", G,
                  "甲,2025-11-03,空号,,,,,2025-11-03\n甲,2025-11-03,空号,,,,,2025-11-03\n", DAY, "", {2, 2, 100}},
        CountCase{"unreadableDatesDoNotCount", G, "甲,昨天,空号,11-03,空号,,,2025.11.03\n", DAY, "", {0, 0, 0}},
        CountCase{"monthToDateWindow", G,
                  "甲,2025-10-07,空号,2025-10-08,空号,2025-11-03,空号,2025-10-08\n"
                  "乙,2025-11-04,空号,,,,,2025-10-07\n",
                  MTD, "", {2, 1, 50}},
        CountCase{"agentFilterTakesTrimmedCell", G,
                  "\" 甲 \",2025-11-03,空号,,,,,2025-11-03\n乙,2025-11-03,空号,2025-11-03,空号,,,\n", DAY, "甲",
                  {1, 1, 100}},
        CountCase{"agentWithoutRows", G, "甲,2025-11-03,空号,,,,,2025-11-03\n", DAY, "丙", {0, 0, 0}},
        CountCase{"lowScoreThreeAttemptsTwoRows", L,
                  "甲,2025-11-03 09:00,接通并成功回访,2025-11-03 10:00,空号,\n"
                  "乙,2025-11-03 11:00,接通但拒绝回访,,,\n",
                  DAY, "", {3, 1, 33}},
        CountCase{"lowScoreIgnoresFinalSuccess", L, "甲,2025-11-02,接通并成功回访,,,2025-11-03\n", DAY, "",
                  {0, 0, 0}},
        CountCase{"lowScoreSuccessWithBlanks", L, "甲,2025-11-03,接通 并成功\xE3\x80\x80回访,,,\n", DAY, "",
                  {1, 1, 100}},
        CountCase{"lowScoreOtherResult", L, "甲,2025-11-03,预约回访,2025-11-03,,\n", DAY, "", {0, 0, 0}},
        CountCase{"lowScoreAgentFilter", L,
                  "甲,2025-11-03,接通并成功回访,2025-11-03,接通并成功回访,\n乙,2025-11-03,空号,,,\n", DAY, "乙",
                  {1, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Both rules written out plainly, cell by cell, with inRange and
// contactResultIndex, over one window; only the rows of `agent` when given.
CallStats countPlainly(const CsvTable& t, Date start, Date end, const AttemptSet& attempts, CountingRule rule,
                       std::string_view agent = {}) {
    long long outbound = 0, connected = 0;
    for (std::size_t row = 0; row < t.rowCount(); ++row) {
        // An empty agent switches the filter off, so rows with a blank agent cell are part of the
        // line's count. It can't be used to count just those blank rows.
        if (!agent.empty() && t.cell(row, "回访人") != agent) continue;
        for (const auto& a : attempts) {
            // The column is looked up again for each cell through the attempt's alternative
            // headers. That is slow, but it keeps this count free of any state carried between
            // rows.
            if (!inRange(t.cell(row, findHeader(t, a.time)), start, end)) continue;
            const std::string_view result = t.cell(row, findHeader(t, a.result));
            // A negative index means the text is no contact result, so an attempt dated in the
            // window still adds nothing, as with "预约回访".
            if (contactResultIndex(result) < 0) continue;
            ++outbound;
            // Index 0 is the successful result. Here success belongs to the attempt, so one row
            // with two successful attempts in the window adds two connected calls.
            if (rule == CountingRule::lowScore && contactResultIndex(result) == 0) ++connected;
        }
        // Stands outside the attempt loop, so a row adds at most one success, and adds it even
        // when none of its attempts lies in the window.
        if (rule == CountingRule::general && inRange(t.cell(row, "最终成功回访时间"), start, end)) ++connected;
    }
    // With no outbound calls the rate is expected to be 0 even if there are successes, as in {0,
    // 1, 0}; otherwise it is a whole percentage, such as 33 for 1 of 3.
    return {outbound, connected,
            static_cast<long long>(percentOf(static_cast<double>(connected), static_cast<double>(outbound)))};
}

// The month to date starts on the 8th: of the date's month from the 8th on,
// else of the month before.
Date monthToDateStart(Date d) { return Date::fromCivil(d.year(), d.day() >= 8 ? d.month() : d.month() - 1, 8); }

// Date cells of every shape, including days that do not exist and texts that
// only begin like a date; the counts must read each one as parseCellDate does.
TEST(DailyLineReport, ReadsEveryDateCellAsTheCellReaderDoes) {
    // The list mixes month ends with the days next to them, and leap years (2024, 2000) with years
    // that have no 29 February (2025, 1900), since an error in reading a date would show there as
    // a call moved into or out of a window.
    const std::vector<std::string> cells = {
        "2025-11-30", "2025-11-31", "2025-12-01 00:00:00", "2025-12-1", "2025/12/01", "2025-11-30x",
        "2025-02-28", "2025-02-29", "2025-03-01", "2024-02-29 23:59", "2024-03-01", "2000-02-29", "1900-02-29",
        "2025-13-01", "2025-00-10", "2025-11-00", "2025-12-00", "2025-11-300", "2025-1130", "2025年11月30日",
        "2025年12月1日 8:00", "2025/2/29", "0000-00-00", "１２", "2025-12", "", "不详"};
    std::string text =
        "回访人,首呼时间,首呼接通情况,二呼时间,二呼接通情况,三呼时间,三呼接通情况,四呼时间,四呼接通情况,"
        "最终成功回访时间\n";
    // 27 cells with every third one as j give 243 rows. The first, third, fourth and final-success
    // columns each meet all 27 cells, because 7 and 27 share no factor; the second column meets
    // only every third cell.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        for (std::size_t j = 0; j < cells.size(); j += 3) {
            // Three of the four results are contact results. The fourth, "预约回访", is not, so dates
            // in that column must never add a call however they are read.
            text += "甲," + cells[i] + ",空号," + cells[j] + ",接通并成功回访," + cells[(i + j) % cells.size()] +
                    ",接通但拒绝回访," + cells[(i * 7 + j) % cells.size()] + ",预约回访," +
                    cells[(i + 2 * j + 1) % cells.size()] + "\n";
        }
    }
    const CsvTable t = parseCsv(text, "calls.csv");
    // 售后 reads all four attempts under the general rule, 随手评低分 the first two under its own.
    const DailyLine& fourAttempts = DAILY_LINES()[1];
    // Report dates whose day and month to date catch the cells above; "0000-00-00"
    // is 30 November of the year before year 0.
    for (const char* dateText : {"2025-11-30", "2025-12-01", "2025-12-31", "2025-02-28", "2025-03-01",
                                 "2024-02-29", "2000-02-29", "1900-03-01", "2025-10-31", "0000-00-00"}) {
        SCOPED_TRACE(dateText);
        // The dereference requires each listed text to be readable as a date, "0000-00-00"
        // included. The report receives the text itself and the recount the parsed date, so both
        // must read it alike.
        const Date date = *parseCellDate(dateText);
        // Windows include their start and exclude their end, so the end is the day after the
        // report date; a call at 23:59 on the date is in, one at 00:00 on the next day is out.
        const Date dayEnd = addDays(date, 1);
        const Date mtdStart = monthToDateStart(date);
        for (const DailyLine* line : {&fourAttempts, &LOW_SCORE_LINE}) {
            const DailyLineReport r = buildDailyLineReport(*line, t, dateText, {});
            EXPECT_EQ(r.daily, countPlainly(t, date, dayEnd, *line->attempts, line->rule));
            EXPECT_EQ(r.mtd, countPlainly(t, mtdStart, dayEnd, *line->attempts, line->rule));
        }
    }
    // The dates above do catch cells: the comparison is not between zeros.
    EXPECT_GT(buildDailyLineReport(fourAttempts, t, "2025-12-01", {}).daily.outbound, 0);
    // Checks the successes separately, since a nonzero outbound count alone would not show that
    // any final-success date was caught.
    EXPECT_GT(buildDailyLineReport(fourAttempts, t, "2025-03-01", {}).daily.connected, 0);
}

// The two rows carry swapped dates, so the daily count is 1 whichever column is read; only the
// figure for 乙 tells them apart. 乙 has the report date under "二呼时间（首呼未完成回访）", which stands to the
// right of "二呼时间", so the order of alternatives decides and not the position in the sheet.
TEST(DailyLineReport, TakesTheFirstAlternativeHeaderWhenBothArePresent) {
    const CsvTable t = parseCsv(
        "回访人,首呼时间,首呼接通情况,二呼时间,二呼时间（首呼未完成回访）,二呼接通情况,三呼时间,三呼接通情况,"
        "最终成功回访时间\n"
        "甲,,,2025-11-03,2025-11-02,空号,,,\n"
        "乙,,,2025-11-02,2025-11-03,空号,,,\n",
        "calls.csv");
    const DailyLineReport r = buildDailyLineReport(GENERAL_LINE, t, "2025-11-03", {"乙"});
    EXPECT_EQ(r.daily, (CallStats{1, 0, 0}));
    EXPECT_EQ(r.people, (std::vector<PersonCallStats>{{"乙", 1, 0, 0}}));
}

TEST(DailyLineReport, MonthToDateStartsOnTheEighth) {
    const CsvTable noCalls = parseCsv(GENERAL_HEADER, "calls.csv");
    // The pairs sit on both sides of the switch between the 7th and the 8th. Early January must
    // also step back a year: 2025-01-07 starts at 2024-12-08, while 2025-01-08 starts on itself.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"2025-01-05", "2024-12-08"}, {"2025-01-07", "2024-12-08"}, {"2025-01-08", "2025-01-08"},
        {"2025-03-08", "2025-03-08"}, {"2025-11-07", "2025-10-08"}, {"2025-11-08", "2025-11-08"},
        {"2025-03-01", "2025-02-08"}, {"2024-12-31", "2024-12-08"},
    };
    for (const auto& [date, start] : cases) {
        const DailyLineReport r = buildDailyLineReport(GENERAL_LINE, noCalls, date, {});
        EXPECT_EQ(r.mtdStartDate, start) << date;
        EXPECT_EQ(r.mtdEndDate, date);
    }
}

TEST(PerCapita, RoundsHalvesUpAndKeepsTheTotalsRate) {
    struct Case {
        CallStats total;
        long long heads;
        CallStats expected;
    };
    // 125 over 3 is 41.67 and becomes 42, and 100 over 3 becomes 33. The rate stays 80, from 100
    // of 125; formed from the rounded 33 and 42 it would be 79. Halves go up, so 5 over 2 is 3,
    // and with no heads the counts are 0 while the rate remains.
    const std::vector<Case> cases = {
        {{125, 100, 80}, 3, {42, 33, 80}},
        {{125, 100, 80}, 0, {0, 0, 80}},
        {{5, 0, 0}, 2, {3, 0, 0}},
        {{7, 5, 71}, 2, {4, 3, 71}},
        {{1, 1, 100}, 3, {0, 0, 100}},
        {{0, 3, 0}, 2, {0, 2, 0}},
        // The rate is formed again from the total's own counts, never taken over.
        {{3, 2, 999}, 1, {3, 2, 67}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(perCapitaStats(c.total, c.heads), c.expected)
            << c.total.outbound << "/" << c.total.connected << " over " << c.heads;
    }
}

TEST(SumCallStats, AddsCountsAndFormsTheRateFromTheSums) {
    EXPECT_EQ(sumCallStats({}), (CallStats{0, 0, 0}));
    // 8 of 13 is 61.5 and rounds to 62. Averaging the two given rates would yield 75, so this case
    // tells the two methods apart.
    EXPECT_EQ(sumCallStats({{10, 5, 50}, {3, 3, 100}}), (CallStats{13, 8, 62}));
    EXPECT_EQ(sumCallStats({{0, 2, 0}, {1, 0, 0}}), (CallStats{1, 2, 200}));
    EXPECT_EQ(sumCallStats({{0, 4, 0}}), (CallStats{0, 4, 0}));
}

TEST(DailyLines, FiveLinesInReportOrder) {
    const auto& lines = DAILY_LINES();
    const std::vector<std::string_view> labels = {"交付", "售后", "随手评低分", "LFP电池专项回收", "故障维修"};
    const std::vector<std::string_view> slots = {"dailyDelivery", "dailyAfterSales", "dailyLowScore", "dailyLfp",
                                                 "dailyFaultRepair"};
    // The sets are compared by address: a line must point to the shared set itself, and an equal
    // copy would fail here.
    const std::vector<const AttemptSet*> attempts = {&THREE_ATTEMPTS, &FOUR_ATTEMPTS, &TWO_ATTEMPTS,
                                                     &FOUR_ATTEMPTS, &THREE_ATTEMPTS};
    // The loop runs over the lines and indexes the expected lists, so a line added to
    // DAILY_LINES() needs an entry in each of the three lists.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].label, labels[i]);
        EXPECT_EQ(lines[i].slot, slots[i]);
        EXPECT_EQ(lines[i].attempts, attempts[i]);
        EXPECT_EQ(lines[i].rule, i == 2 ? CountingRule::lowScore : CountingRule::general);
    }
    EXPECT_EQ(lines[0].check, &checkDailyDelivery);
    EXPECT_EQ(lines[1].check, &checkDailyAfterSales);
    EXPECT_EQ(lines[2].check, &checkDailyLowScore);
    EXPECT_EQ(lines[3].check, &checkDailyLfp);
    EXPECT_EQ(lines[4].check, &checkDailyFaultRepair);
}

// Returns the message of the UserError, or an empty text when the report is built. Other
// exceptions pass through and fail the calling test.
std::string raisedMessage(const DailyLine& line, const CsvTable& t, std::string_view date) {
    try {
        buildDailyLineReport(line, t, date, {});
    } catch (const UserError& e) {
        return e.what();
    }
    return "";
}

TEST(DailyLineReport, DayPeopleAndMonthToDate) {
    const CsvTable t = parseCsv(GENERAL_HEADER +
                                    "甲,2025-11-03,空号,2025-11-03,接通并成功回访,,,2025-11-03\n"
                                    "乙,2025-11-03,预约回访,,,,,2025-11-03\n"
                                    "丁,2025-11-03,空号,,,,,\n"  // not on the people list
                                    "甲,2025-10-08,空号,,,,,2025-10-20\n"
                                    "乙,2025-10-07,空号,,,,,2025-10-07\n"
                                    ",2025-11-03,空号,,,,,\n",
                                "calls.csv");
    const auto report =
        buildDailyLineReport(DAILY_LINES()[4], t, "2025年11月3日", {"甲", "乙", "", "甲", "丙"});
    // The date was given as "2025年11月3日" and must come back in the YYYY-MM-DD form.
    EXPECT_EQ(report.date, "2025-11-03");
    EXPECT_EQ(report.mtdStartDate, "2025-10-08");
    EXPECT_EQ(report.mtdEndDate, "2025-11-03");
    // Outbound: two by 甲, one by 丁 and one by the row without a name. 乙 adds none, as "预约回访" is no
    // contact result, but does add a success, which with that of 甲 makes two.
    EXPECT_EQ(report.daily, (CallStats{4, 2, 50}));
    // The month adds one attempt on 8 October and the success of 20 October by 甲. The row dated 7
    // October lies a day before the window and adds nothing.
    EXPECT_EQ(report.mtd, (CallStats{5, 3, 60}));
    // The people follow the given list, with the empty name and the second 甲 left out. 丙 has no
    // rows yet keeps an entry of zeros, and 乙 has a success without a call, hence rate 0.
    EXPECT_EQ(report.people, (std::vector<PersonCallStats>{
                                 {"甲", 2, 1, 50}, {"乙", 0, 1, 0}, {"丙", 0, 0, 0}}));
}

TEST(DailyLineReport, LowScoreLineUsesItsOwnRule) {
    const CsvTable t = parseCsv(LOW_SCORE_HEADER +
                                    "甲,2025-01-05,接通并成功回访,2025-01-05,空号,2025-01-05\n"
                                    "乙,2024-12-08,接通但拒绝回访,,,\n"
                                    "乙,2024-12-07,接通并成功回访,,,\n",
                                "calls.csv");
    const auto report = buildDailyLineReport(DAILY_LINES()[2], t, "2025-01-05", {"乙", "甲"});
    EXPECT_EQ(report.mtdStartDate, "2024-12-08");
    EXPECT_EQ(report.mtdEndDate, "2025-01-05");
    EXPECT_EQ(report.daily, (CallStats{2, 1, 50}));
    // The attempt of 8 December joins the two of the day. A window starting one day earlier would
    // also take in the success of 7 December and give {4, 2, 50}.
    EXPECT_EQ(report.mtd, (CallStats{3, 1, 33}));
    EXPECT_EQ(report.people, (std::vector<PersonCallStats>{{"乙", 0, 0, 0}, {"甲", 2, 1, 50}}));
}

TEST(DailyLineReport, RaisesTheCheckFirstThenTheDate) {
    const CsvTable lowScoreList = parseCsv(LOW_SCORE_HEADER, "calls.csv");
    // Both inputs are wrong here: the list has no third attempt and the date is unreadable. The
    // message about the columns must win. The next calls use a line that accepts this list, so the
    // date error comes through.
    EXPECT_EQ(raisedMessage(DAILY_LINES()[0], lowScoreList, "无"),
              "无法识别交付日报数据源，缺少：3呼时间、3呼接通情况");
    EXPECT_EQ(raisedMessage(DAILY_LINES()[2], lowScoreList, "无"), "请选择正确的日报日期");
    EXPECT_EQ(raisedMessage(DAILY_LINES()[2], lowScoreList, ""), "请选择正确的日报日期");
    EXPECT_EQ(raisedMessage(DAILY_LINES()[2], lowScoreList, "2025-11-03"), "");
}

// The people figures come from the same pass as the line's; they must equal
// counting each person's rows on their own, on every line and rule.
TEST(DailyLineReport, PeopleFiguresEqualCountingWithTheAgentFilter) {
    // A fixed seed makes runs repeatable with the same toolchain. The numbers of mt19937 are set
    // by the standard, but uniform_int_distribution may map them differently elsewhere; the
    // comparisons below hold for any table drawn.
    std::mt19937 random(20251103);
    auto pick = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    // " 丁 " must be matched to the listed 丁 despite its blanks, and 甲乙 must not count for 甲 or 乙.
    // The empty name, 外援 and 甲乙 are on no list and supply the calls that belong to the line only.
    const std::vector<std::string> agents = {"甲", "乙", "丙", " 丁 ", "戊", "", "外援", "甲乙"};
    const std::vector<std::string> results = {"接通并成功回访", "接通但拒绝回访", "未接通/通话中/拒接", "空号",
                                              "接通 并成功回访", "预约回访", ""};
    const std::vector<std::string> days = {"2025-10-07", "2025-10-08 09:00", "2025-10-20", "2025/11/2",
                                           "2025-11-03 08:00:00", "2025年11月3日", "2025-11-03 23:59",
                                           "2025-11-04", "", "不详"};
    std::string text =
        "回访人,首呼时间,首呼接通情况,二呼时间,二呼接通情况,三呼时间,三呼接通情况,四呼时间（三呼未完成回访）,"
        "四呼接通情况,最终成功回访时间\n";
    for (int row = 0; row < 400; ++row) {
        text += "\"" + pick(agents) + "\"";
        for (int attempt = 0; attempt < 4; ++attempt) text += "," + pick(days) + "," + pick(results);
        text += "," + pick(days) + "\n";
    }
    const CsvTable t = parseCsv(text, "calls.csv");
    const std::vector<std::string> people = {"丙", "甲", "丁", "己", "甲", "", "乙", "戊"};
    // Names in order of first mention, without the empty one and the repeated 甲. 己 occurs in no
    // row and must still appear, with zeros.
    const std::vector<std::string> expectedNames = {"丙", "甲", "丁", "己", "乙", "戊"};

    // For 2025-10-08 the month to date starts on the date itself, so both windows are the same
    // single day.
    for (const char* dateText : {"2025-11-03", "2025-10-20", "2025-10-08"}) {
        const Date date = *parseCellDate(dateText);
        for (const auto& line : DAILY_LINES()) {
            const auto report = buildDailyLineReport(line, t, dateText, people);
            SCOPED_TRACE(std::string(line.label) + " " + dateText);
            EXPECT_EQ(report.daily, countPlainly(t, date, addDays(date, 1), *line.attempts, line.rule));
            EXPECT_EQ(report.mtd,
                      countPlainly(t, monthToDateStart(date), addDays(date, 1), *line.attempts, line.rule));
            ASSERT_EQ(report.people.size(), expectedNames.size());
            long long listedOutbound = 0;
            for (std::size_t i = 0; i < expectedNames.size(); ++i) {
                // Each person is recounted in a pass of their own, so a call credited to the wrong
                // name shows up even when the line's total is right.
                const CallStats alone =
                    countPlainly(t, date, addDays(date, 1), *line.attempts, line.rule, expectedNames[i]);
                EXPECT_EQ(report.people[i],
                          (PersonCallStats{expectedNames[i], alone.outbound, alone.connected, alone.connectionRate}));
                listedOutbound += report.people[i].outbound;
            }
            // Calls by agents off the list count for the line only.
            EXPECT_GT(report.daily.outbound, listedOutbound);
        }
    }
}

}  // namespace
}  // namespace corvana
