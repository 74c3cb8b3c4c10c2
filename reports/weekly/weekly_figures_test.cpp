/*
 * Checks the weekly computations through their public functions, on small tables written as CSV
 * text and read back by the parser. Helpers build the tables and the expected counts;
 * parameterized suites cover one rule per case, and the larger tests trace whole reports with
 * sorting, rates and categories. Most cases use the week from 2025-06-02 to 2025-06-08, so its
 * first and last minutes and the days next to it are the boundaries to watch. The row builders
 * depend on the order of the header lists beside them.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "intake/csv_table.h"
#include "intake/user_error.h"
#include "reports/weekly/classification.h"
#include "reports/weekly/weekly_figures.h"

namespace corvana {
namespace {

using Row = std::vector<std::string>;
using Categories = std::vector<std::pair<std::string, long long>>;

// A table from headers and rows; every cell is quoted so that commas, quotes
// and line breaks pass through unchanged.
CsvTable makeTable(const std::vector<std::string>& headers, const std::vector<Row>& rows) {
    // Writes one CSV line. Quoting the cells is what lets "1,000.5" stay a single cell and a
    // remark keep its line break.
    auto line = [](const Row& cells) {
        std::string out;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i) out += ',';
            out += '"';
            // Inside a quoted field a quote is written twice, so a"b becomes "a""b".
            for (char c : cells[i]) out += c == '"' ? std::string("\"\"") : std::string(1, c);
            out += '"';
        }
        return out + "\n";
    };
    // The header goes through the same quoting, so headers with punctuation such as "Q12备注/其他建议意见"
    // arrive intact. With no rows the table has headers and nothing else.
    std::string text = line(headers);
    for (const Row& r : rows) text += line(r);
    return parseCsv(text, "t.csv");
}

// Columns are date, outbound calls and connected calls, in that order. statsTable({}) stands for a
// week without statistics, where the sums are 0.
CsvTable statsTable(const std::vector<Row>& rows) { return makeTable({"日期", "外呼量", "外呼接通量"}, rows); }

// The arguments fill the array from its start, and ScoreCounts is indexed by the score itself, so
// s1 is read back as s[1] and s5 as s[5].
ScoreCounts scores(long long s1, long long s2, long long s3, long long s4, long long s5) {
    ScoreCounts s;
    s.counts = {s1, s2, s3, s4, s5};
    return s;
}

// Repeats the rule of scoreOf, which cannot be called from here because it sits in the unnamed
// namespace of weekly_figures.cpp. A change to that rule has to be made in both places.
int scoreOfText(const std::string& s) {
    return s.size() == 1 && s[0] >= '1' && s[0] <= '5' ? s[0] - '0' : 0;
}

ScoreCounts oneScore(int score) {
    ScoreCounts s;
    // 0 means that the row is not scored; there is no count for it, so the result stays all zero.
    if (score) s[score] = 1;
    return s;
}

// Built from FEEDBACK_CATEGORIES, so the expected order follows the constant and not a second list
// kept here.
Categories sevenCategories() {
    Categories c;
    for (std::string_view name : FEEDBACK_CATEGORIES) c.emplace_back(name, 0);
    return c;
}

// Overwrites the count of a category already present and appends an unknown one at the end, the
// same placing as CategoryCounts gives. Categories not named keep their count.
Categories withCounts(Categories c, const Categories& counts) {
    for (const auto& [name, n] : counts) {
        bool found = false;
        for (auto& entry : c) {
            if (entry.first == name) { entry.second = n; found = true; }
        }
        if (!found) c.emplace_back(name, n);
    }
    return c;
}

// Ticket numbers serve as row identities, so one comparison checks both which rows were listed and
// in what order.
std::vector<std::string> ticketsOf(const std::vector<DetailRow>& rows) {
    std::vector<std::string> t;
    for (const DetailRow& r : rows) t.push_back(r.ticketNo);
    return t;
}

// An empty result means that no UserError was thrown. Other exceptions are not caught, so they
// fail the test instead of passing for a refusal.
std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const UserError& e) {
        return e.what();
    }
    return "";
}

// ---- dates, titles and refusals -------------------------------------------

struct RangeCase {
    const char* name;
    // The entered texts, passed on unparsed. The model matters to the delivery report alone.
    std::string start, end, model;
    std::string deliveryOutcome;    // title, or the refusal message
    std::string afterSalesOutcome;  // title, or the refusal message
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class RangeCases : public ::testing::TestWithParam<RangeCase> {};

// Runs both reports on the same dates. The result compared is the title if the report was made and
// the message if it was refused, so one expected text per report covers both outcomes.
TEST_P(RangeCases, TitleOrRefusal) {
    const auto& c = GetParam();
    const CsvTable stats = statsTable({{"2025-06-03", "1", "1"}});
    const CsvTable delivery = makeTable({"实际回访时间"}, {{"2025-06-03"}});
    // The two call lists name the visit date differently: 实际回访时间 for delivery, 实际回访日期 for
    // after-sales.
    const CsvTable afterSales = makeTable({"实际回访日期"}, {{"2025-06-03"}});
    std::string outcome;
    const std::string refusal = messageOf([&] {
        const WeeklyReport r = computeDeliveryWeekly(stats, delivery, c.start, c.end, c.model);
        outcome = r.title;
        // The report must return the dates as entered: "2025/6/2" is not rewritten to the ISO
        // form.
        EXPECT_EQ(r.startDate, c.start);
        EXPECT_EQ(r.endDate, c.end);
        EXPECT_EQ(r.kind, WeeklyKind::delivery);
    });
    EXPECT_EQ(refusal.empty() ? outcome : refusal, c.deliveryOutcome);

    // Keeps the delivery title from being carried into the after-sales comparison.
    outcome.clear();
    const std::string afterSalesRefusal = messageOf([&] {
        const WeeklyReport r = computeAfterSalesWeekly(stats, afterSales, c.start, c.end);
        outcome = r.title;
        EXPECT_EQ(r.startDate, c.start);
        EXPECT_EQ(r.kind, WeeklyKind::afterSales);
    });
    EXPECT_EQ(afterSalesRefusal.empty() ? outcome : afterSalesRefusal, c.afterSalesOutcome);
}

const std::string BAD = "请选择正确的开始和结束日期";
// Ends with the value of PROPOSED_MODEL_NAME written out, so a change of that constant has to be
// followed here.
const std::string NO_MODEL = "请输入车型名称，例如 RQ6";

// In endBeforeStartBeforeModel the model is blank too, yet the date message is expected, which
// fixes the order of the checks. In blankModel the model is a space and an ideographic space:
// delivery refuses it, while after-sales takes no model and returns its title. The last argument
// names the cases; gtest requires these names to be unique and to avoid spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, RangeCases,
    ::testing::Values(
        RangeCase{"week", "2025-06-02", "2025-06-08", "RQ6", "6/2-6/8回访简报", "2025-6/2-2025-6/8回访简报"},
        RangeCase{"oneDay", "2025-06-08", "2025-06-08", "RQ6", "6/8-6/8回访简报", "2025-6/8-2025-6/8回访简报"},
        RangeCase{"otherDateForms", "2025/6/2", "2025年6月8日", "RQ6", "6/2-6/8回访简报",
                  "2025-6/2-2025-6/8回访简报"},
        RangeCase{"acrossYears", "2024-12-30", "2025-01-05", "RQ6", "12/30-1/5回访简报",
                  "2024-12/30-2025-1/5回访简报"},
        RangeCase{"endBeforeStartBeforeModel", "2025-06-08", "2025-06-07", "", BAD, BAD},
        RangeCase{"emptyStart", "", "2025-06-08", "RQ6", BAD, BAD},
        RangeCase{"emptyEnd", "2025-06-02", "", "RQ6", BAD, BAD},
        RangeCase{"unreadableStart", "June 2", "2025-06-08", "RQ6", BAD, BAD},
        RangeCase{"blankModel", "2025-06-02", "2025-06-08", " \xE3\x80\x80", NO_MODEL, "2025-6/2-2025-6/8回访简报"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- delivery: window, tickets, scores ---------------------------------------

enum class Role { none, complaint, feedback };

// One call-list row and what it should add to the week. The score and the role are expected
// separately, because a row can be scored without being listed and listed without being scored.
struct DeliveryRowCase {
    const char* name;
    std::string visit, score, ticket, category;
    int countedScore;  // 0 when scoreCounts does not count the row
    Role role;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DeliveryRowCase& c, std::ostream* os) { *os << c.name; }

class DeliveryRowCases : public ::testing::TestWithParam<DeliveryRowCase> {};

// The table holds a single row, so each count is 0 or 1 and shows directly how that row was
// treated. The columns left out of the table read as empty text.
TEST_P(DeliveryRowCases, CountsRow) {
    const auto& c = GetParam();
    const CsvTable stats = statsTable({{"2025-06-05", "200", "100"}});
    const CsvTable details = makeTable({"实际回访时间", "Q2用户整体服务打分", "客服工单号(新建）", "用户问题分类"},
                                       {{c.visit, c.score, c.ticket, c.category}});
    const WeeklyReport r = computeDeliveryWeekly(stats, details, "2025-06-02", "2025-06-08", "RQ6");
    EXPECT_EQ(r.week.scoreCounts, oneScore(c.countedScore));
    // Derived from the expected score: 4 and 5 are positive, 1 to 3 low, and 0 is neither.
    EXPECT_EQ(r.positiveCount, c.countedScore >= 4 ? 1 : 0);
    EXPECT_EQ(r.lowCount, c.countedScore >= 1 && c.countedScore <= 3 ? 1 : 0);
    EXPECT_EQ(r.week.complaintCount, c.role == Role::complaint ? 1 : 0);
    EXPECT_EQ(r.week.feedbackCount, c.role == Role::feedback ? 1 : 0);
    // The lists and their counters are filled by separate statements, so their agreement is
    // checked as well.
    EXPECT_EQ(r.complaints.size(), static_cast<std::size_t>(r.week.complaintCount));
    EXPECT_EQ(r.feedbackRows.size(), static_cast<std::size_t>(r.week.feedbackCount));
}

// The first four cases stand on either side of the week's limits: 2025-06-08 23:59 is in,
// 2025-06-09 00:00 is out. "-" becomes feedback without a score, while an empty cell, "0", "4.5"
// and "05" do nothing even with ticket and category. highScoreWithoutCategory and blankTicket are
// scored but not listed, and complaintNeedsNoCategory shows that the category is required for
// feedback alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeliveryRowCases,
    ::testing::Values(
        DeliveryRowCase{"lastMinuteOfEnd", "2025-06-08 23:59", "2", "T", "", 2, Role::complaint},
        DeliveryRowCase{"dayAfterEnd", "2025-06-09 00:00", "2", "T", "", 0, Role::none},
        DeliveryRowCase{"firstMinuteOfStart", "2025-06-02 00:00", "1", "T", "", 1, Role::complaint},
        DeliveryRowCase{"dayBeforeStart", "2025-06-01 23:59", "1", "T", "", 0, Role::none},
        DeliveryRowCase{"slashDate", "2025/6/8", "5", "T", "质量问题", 5, Role::feedback},
        DeliveryRowCase{"chineseDate", "2025年6月8日", "4", "T", "交付服务", 4, Role::feedback},
        DeliveryRowCase{"unreadableVisit", "下周", "3", "T", "", 0, Role::none},
        DeliveryRowCase{"dashScoreIsFeedback", "2025-06-03", "-", "T", "质量问题", 0, Role::feedback},
        DeliveryRowCase{"lowScoreWithoutTicket", "2025-06-03", "2", "", "质量问题", 2, Role::none},
        DeliveryRowCase{"highScoreWithoutCategory", "2025-06-03", "5", "T", "", 5, Role::none},
        DeliveryRowCase{"emptyScore", "2025-06-03", "", "T", "质量问题", 0, Role::none},
        DeliveryRowCase{"zeroScore", "2025-06-03", "0", "T", "质量问题", 0, Role::none},
        DeliveryRowCase{"decimalScore", "2025-06-03", "4.5", "T", "质量问题", 0, Role::none},
        DeliveryRowCase{"leadingZeroScore", "2025-06-03", "05", "T", "质量问题", 0, Role::none},
        DeliveryRowCase{"blankTicket", "2025-06-03", "1", "\xE3\x80\x80", "", 1, Role::none},
        DeliveryRowCase{"complaintNeedsNoCategory", "2025-06-03", "3", "T", "", 3, Role::complaint}),
    [](const auto& info) { return std::string(info.param.name); });

// deliveryRow and the literal row in DetailRowFields fill these columns by position, so a header
// inserted or moved here means changing both.
const std::vector<std::string> DELIVERY_HEADERS = {
    "订单编号",          "交付时间",   "车型",     "VIN",          "交付门店编码",       "实际回访时间",
    "首呼时间",          "最终成功回访时间", "Q2用户整体服务打分", "Q12备注/其他建议意见", "问题标签",
    "用户问题分类",      "客服工单号(新建）", "门店名称映射", "大区总映射", "FMC映射"};

Row deliveryRow(std::string visit, std::string score, std::string ticket, std::string category) {
    // The visit date is the sixth cell, the score the ninth, the category the twelfth and the
    // ticket the thirteenth. The delivery time and the model stay empty, which keeps these rows
    // out of the new-model block.
    return {"1", "", "", "", "", visit, "", "", score, "", "", category, ticket, "", "", ""};
}

// A whole week in one table: which rows count, how they are sorted, how the rates round and where
// an unknown category goes.
TEST(DeliveryWeekly, FiguresSortingAndCategories) {
    const CsvTable stats = statsTable({
        {"2025-06-01", "500", "400"},
        {"2025-06-02", "10", "4"},
        {"2025-06-08", "6", "2"},
        {"2025-06-08 17:00", "4", "1"},  // a second row of the same day counts too
        {"2025-06-09", "100", "100"},
        {"不是日期", "9", "9"},
    });
    const CsvTable details = makeTable(DELIVERY_HEADERS, {
        deliveryRow("2025-06-05 10:00", "2", "T0", ""),
        deliveryRow("2025-06-03 18:00", "1", "T1", ""),
        deliveryRow("2025-06-05 08:00", "3", "T2", ""),  // earlier time, same day: stays after T0
        deliveryRow("2025-06-04", "5", "T3", "其他类"),
        deliveryRow("2025-06-02", "-", "T4", "质量问题"),
        deliveryRow("2025-06-04", "4", "T5", "功能使用"),
        deliveryRow("2025-06-06", "5", "", "质量问题"),
        deliveryRow("2025-06-07", "5", "T7", "其他类"),
        deliveryRow("2025-06-07", "4", "T8", "新类"),
    });
    // The model is entered with spaces around it, and the report must hold it trimmed.
    const WeeklyReport r = computeDeliveryWeekly(stats, details, "2025-06-02", "2025-06-08", " RQ6 ");

    EXPECT_EQ(r.model, "RQ6");
    EXPECT_EQ(r.rangeLabel, "6/2-6/8");
    // 10 + 6 + 4 from the three rows inside the week. The days before and after it and the row
    // with an unreadable date add nothing. Connected calls are 4 + 2 + 1 = 7.
    EXPECT_EQ(r.week.outbound, 20);
    EXPECT_EQ(r.week.connected, 7);
    EXPECT_EQ(r.week.connectionRate, 35);
    // The 5 on 6 June has no ticket and is counted here all the same, which makes three 5s
    // although two of them are listed.
    EXPECT_EQ(r.week.scoreCounts, scores(1, 1, 1, 2, 3));
    EXPECT_EQ(r.positiveCount, 5);
    EXPECT_EQ(r.lowCount, 3);
    // 5 positive scores over 7 connected calls is 71.4, rounded down to 71; the 3 low ones give
    // 42.9, rounded up to 43.
    EXPECT_EQ(r.week.positiveRate, 71);
    EXPECT_EQ(r.week.lowRate, 43);
    EXPECT_EQ(r.week.feedbackRate, 71);
    EXPECT_EQ(r.week.complaintRate, 43);
    // T1 is from 3 June and moves ahead. T0 and T2 share 5 June and keep the order of the list,
    // since the time of day is not compared.
    EXPECT_EQ(ticketsOf(r.complaints), (std::vector<std::string>{"T1", "T0", "T2"}));
    EXPECT_EQ(ticketsOf(r.feedbackRows), (std::vector<std::string>{"T4", "T3", "T5", "T7", "T8"}));
    // 新类 is not one of the fixed categories and comes after them. The complaints have no category
    // here and leave no entry with an empty name.
    EXPECT_EQ(r.feedbackCategories,
              withCounts(sevenCategories(), {{"质量问题", 1}, {"功能使用", 1}, {"其他类", 2}, {"新类", 1}}));
    // These two fields belong to the after-sales report.
    EXPECT_FALSE(r.issueCount.has_value());
    EXPECT_FALSE(r.cumulative.has_value());
}

// Three statistics tables against one call list, to separate what depends on the connected calls
// from what does not.
TEST(DeliveryWeekly, RatesOverStatisticsTable) {
    const CsvTable details = makeTable(DELIVERY_HEADERS, {
        deliveryRow("2025-06-03", "5", "T0", "质量问题"),
        deliveryRow("2025-06-03", "1", "T1", ""),
        deliveryRow("2025-06-04", "4", "", ""),
    });
    // More scored rows than connected calls: rates above 100 stay as they are.
    const WeeklyReport over = computeDeliveryWeekly(statsTable({{"2025-06-03", "3", "1"}}), details,
                                                    "2025-06-02", "2025-06-08", "RQ6");
    // Two positive scores over 1 connected call. The visit without a ticket is one of them, so the
    // feedback rate is 100 and not 200.
    EXPECT_EQ(over.week.positiveRate, 200);
    EXPECT_EQ(over.week.lowRate, 100);
    EXPECT_EQ(over.week.feedbackRate, 100);
    EXPECT_EQ(over.week.complaintRate, 100);
    // 1 connected of 3 outbound calls is 33.3, rounded to 33.
    EXPECT_EQ(over.week.connectionRate, 33);

    // No statistics row in the window: every rate over the calls is 0.
    const WeeklyReport none = computeDeliveryWeekly(statsTable({{"2025-05-01", "3", "1"}}), details,
                                                    "2025-06-02", "2025-06-08", "RQ6");
    EXPECT_EQ(none.week.outbound, 0);
    EXPECT_EQ(none.week.connected, 0);
    // The complaint is still counted, so the zero rates below come from the missing connected
    // calls and not from missing rows.
    EXPECT_EQ(none.week.complaintCount, 1);
    for (long long rate : {none.week.connectionRate, none.week.positiveRate, none.week.lowRate,
                           none.week.feedbackRate, none.week.complaintRate}) {
        EXPECT_EQ(rate, 0);
    }

    // Fractional counts are summed as they are.
    const WeeklyReport fractional = computeDeliveryWeekly(
        statsTable({{"2025-06-03", "1,000.5", "2.25"}, {"2025-06-04", "abc", "0.25"}}), details, "2025-06-02",
        "2025-06-08", "RQ6");
    // "1,000.5" is read with its thousands comma, and "abc" adds 0. The connected calls are 2.25 +
    // 0.25.
    EXPECT_DOUBLE_EQ(fractional.week.outbound, 1000.5);
    EXPECT_DOUBLE_EQ(fractional.week.connected, 2.5);
}

// Gives most cells a text of their own, so that two columns exchanged in deliveryColumns show up
// as a wrong field.
TEST(DeliveryWeekly, DetailRowFields) {
    const CsvTable details = makeTable(
        DELIVERY_HEADERS, {{"1.23456E+11", "2025-05-30", "RQ6", "VIN1", "S01", "2025-06-03 10:00", "", "", "2",
                            "等待太久", "交付相关", "交付服务", "T9", "北城中心", "华东", "FMC-1"}});
    // Listed in the field order of DetailRow, not in the column order of the table. The order
    // number is written out from its scientific form, and the visit date keeps its time.
    const DetailRow expected{"北城中心", "S01", "华东", "FMC-1", "123456000000", "VIN1",
                             "2", "等待太久", "交付服务", "T9", "2025-06-03 10:00", "交付相关"};
    const WeeklyReport r =
        computeDeliveryWeekly(statsTable({}), details, "2025-06-02", "2025-06-08", "RQ6");
    // ASSERT stops the test here, because the next line would read past the end of an empty list.
    ASSERT_EQ(r.complaints.size(), 1u);
    EXPECT_EQ(r.complaints[0], expected);

    // A column the list lacks reads as empty text.
    const CsvTable bare = makeTable({"实际回访时间", "Q2用户整体服务打分", "客服工单号(新建）"}, {{"2025-06-03", "1", "T"}});
    const WeeklyReport fromBare = computeDeliveryWeekly(statsTable({}), bare, "2025-06-02", "2025-06-08", "RQ6");
    ASSERT_EQ(fromBare.complaints.size(), 1u);
    // Only the score, the ticket and the visit date have a column in this list; the other fields
    // must come out empty and not fail.
    EXPECT_EQ(fromBare.complaints[0], (DetailRow{"", "", "", "", "", "", "1", "", "", "T", "2025-06-03", ""}));
}

// ---- delivery: new-model block ---------------------------------------------

struct ModelMatchCase {
    const char* name;
    // The model as typed by the user and the model cell of the one customer, whose delivery date
    // lies inside the due window.
    std::string entered, cell;
    bool due;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ModelMatchCase& c, std::ostream* os) { *os << c.name; }

class ModelMatchCases : public ::testing::TestWithParam<ModelMatchCase> {};

// 28 May falls in the window of 26 May to 1 June that belongs to this week, so dueCustomers
// depends on the model match alone.
TEST_P(ModelMatchCases, MatchesCell) {
    const auto& c = GetParam();
    const CsvTable details = makeTable({"车型", "交付时间"}, {{c.cell, "2025-05-28"}});
    const WeeklyReport r = computeDeliveryWeekly(statsTable({}), details, "2025-06-02", "2025-06-08", c.entered);
    EXPECT_EQ(r.dueCustomers, c.due ? 1 : 0);
}

// The entered name has to occur within the cell, with the same case. Runs of white space are
// collapsed in the cell but not in the entered name, so a name typed with two inner spaces matches
// nothing, even a cell written the same way. Space around the entered name is trimmed and does no
// harm.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelMatchCases,
    ::testing::Values(ModelMatchCase{"same", "RQ6", "RQ6", true},
                      ModelMatchCase{"withSuffix", "RQ6", "RQ6 X", true},
                      ModelMatchCase{"withPrefix", "RQ6", "新RQ6", true},
                      ModelMatchCase{"cellRunCollapsed", "RQ6 X", "RQ6  X", true},
                      ModelMatchCase{"cellIdeographicSpace", "RQ6 X", "RQ6\xE3\x80\x80X", true},
                      ModelMatchCase{"enteredRunNotCollapsed", "RQ6  X", "RQ6  X", false},
                      ModelMatchCase{"enteredTrimmed", "\tRQ6 ", "RQ6", true},
                      ModelMatchCase{"caseDiffers", "RQ6", "rq6", false},
                      ModelMatchCase{"splitName", "RQ6", "RQ 6", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Nine customers, each placed to pass or miss one condition of the new-model block.
TEST(DeliveryWeekly, NewModelBlock) {
    // Week 2 to 8 June: customers delivered 26 May through 1 June are due,
    // whatever their visit date.
    const CsvTable details = makeTable({"车型", "交付时间", "首呼时间", "最终成功回访时间", "Q2用户整体服务打分", "实际回访时间"},
                                       {
                                           {"RQ6", "2025-05-26 09:00", "2025-06-02", "2025-06-02", "5", ""},
                                           {"新RQ6", "2025-06-01 23:59", "2025-06-03", "", "4", ""},
                                           {"RQ6 X", "2025-05-30", "", "", "-", ""},
                                           {"RQ6", "2025-05-25 23:59", "x", "x", "5", ""},
                                           {"RQ6", "2025-06-02 00:00", "x", "x", "5", ""},
                                           {"rq6", "2025-05-28", "x", "x", "5", ""},
                                           {"RQ6", "", "x", "x", "5", ""},
                                           {"RQ6", "2025/5/27", "x", "x", "4", "2025-01-01"},
                                           {"RQ6", "2025-05-28", "x", "", "2", ""},
                                       });
    const WeeklyReport r = computeDeliveryWeekly(statsTable({}), details, "2025-06-02", "2025-06-08", "RQ6");
    // Left out are the deliveries of 25 May 23:59 and 2 June 00:00, the lower-case "rq6" and the
    // row without a delivery time. The row visited on 2025-01-01 stays in.
    EXPECT_EQ(r.dueCustomers, 5);
    // The due customer without a first call time is missing here; two of the five also have a
    // final success time.
    EXPECT_EQ(r.calledCustomers, 4);
    EXPECT_EQ(r.successfulCustomers, 2);
    // 4 of 5 due customers called, and 2 of 5 reached.
    EXPECT_EQ(r.callRate, 80);
    EXPECT_EQ(r.successRate, 40);
    EXPECT_EQ(r.modelScoreCounts, scores(0, 1, 0, 2, 1));
    ASSERT_TRUE(r.averageScore.has_value());
    // The four scored customers gave 5, 4, 4 and 2, so 15 / 4. The "-" is neither in the sum nor
    // in the divisor.
    EXPECT_DOUBLE_EQ(*r.averageScore, 3.75);
    EXPECT_EQ(formatAverageScore(r), "3.8");
    // 3 of the 4 scored customers gave 4 or 5; over the 5 due customers it would be 60.
    EXPECT_EQ(r.satisfactionRate, 75);
    // The block does not touch the week's own score counts.
    EXPECT_EQ(r.week.scoreCounts, ScoreCounts{});
}

// The customer would be due by date, but the report asks for RQ7. With no due customer the three
// rates must be 0 and the average must be absent, not 0.
TEST(DeliveryWeekly, NoDueRow) {
    const CsvTable details = makeTable({"车型", "交付时间", "首呼时间", "Q2用户整体服务打分"},
                                       {{"RQ6", "2025-05-28", "x", "5"}});
    const WeeklyReport r = computeDeliveryWeekly(statsTable({}), details, "2025-06-02", "2025-06-08", "RQ7");
    EXPECT_EQ(r.dueCustomers, 0);
    EXPECT_EQ(r.calledCustomers, 0);
    EXPECT_EQ(r.successfulCustomers, 0);
    EXPECT_EQ(r.callRate, 0);
    EXPECT_EQ(r.successRate, 0);
    EXPECT_EQ(r.satisfactionRate, 0);
    EXPECT_FALSE(r.averageScore.has_value());
    EXPECT_EQ(formatAverageScore(r), "");
}

// ---- average score text ----------------------------------------------------

struct AverageCase {
    const char* name;
    // The number of customers per score, from 1 to 5, from which the test works out the average
    // itself.
    ScoreCounts counts;
    std::string text;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const AverageCase& c, std::ostream* os) { *os << c.name; }

class AverageCases : public ::testing::TestWithParam<AverageCase> {};

// Fills a WeeklyReport by hand and calls formatAverageScore directly, so the rounding is tested
// without building tables.
TEST_P(AverageCases, OneDecimalHalvesUp) {
    const auto& c = GetParam();
    WeeklyReport r;
    r.modelScoreCounts = c.counts;
    const long long n = c.counts.total();
    // With no scores the average stays unset, as computeDeliveryWeekly leaves it, and the text
    // must be empty.
    if (n > 0) {
        const auto& s = c.counts;
        r.averageScore = static_cast<double>(s[1] + 2 * s[2] + 3 * s[3] + 4 * s[4] + 5 * s[5]) / n;
    }
    EXPECT_EQ(formatAverageScore(r), c.text);
}

// quarterHalfUp is 17 / 4 = 4.25 and must give 4.3. binaryTrap is 81 / 20 = 4.05, whose nearest
// double lies slightly below it; plain rounding of that double would give 4.0, while 4.1 is
// expected. 7 / 3 rounds down to 2.3 and 11 / 3 up to 3.7, and whole averages keep their ".0".
INSTANTIATE_TEST_SUITE_P(Cases, AverageCases,
                         ::testing::Values(AverageCase{"quarterHalfUp", scores(0, 0, 0, 3, 1), "4.3"},
                                           AverageCase{"whole", scores(0, 0, 0, 1, 0), "4.0"},
                                           AverageCase{"binaryTrap", scores(0, 0, 0, 19, 1), "4.1"},
                                           AverageCase{"thirdDown", scores(2, 0, 0, 0, 1), "2.3"},
                                           AverageCase{"thirdUp", scores(1, 0, 0, 0, 2), "3.7"},
                                           AverageCase{"allFives", scores(0, 0, 0, 0, 7), "5.0"},
                                           AverageCase{"none", scores(0, 0, 0, 0, 0), ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- after-sales -------------------------------------------------------------

struct AfterSalesRowCase {
    const char* name;
    // The tag and the remark replace the category of the delivery cases: either one is enough to
    // make a well scored ticket feedback.
    std::string visit, score, ticket, tag, remark;
    int weekScore;  // 0 when the week's scoreCounts does not count the row
    Role weekRole;
    bool cumulative;  // counted in the cumulative figures
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const AfterSalesRowCase& c, std::ostream* os) { *os << c.name; }

class AfterSalesRowCases : public ::testing::TestWithParam<AfterSalesRowCase> {};

// Checks one row against the week and the cumulative figures at once. The two differ in their
// lower date limit, not in how they judge a row.
TEST_P(AfterSalesRowCases, CountsRow) {
    const auto& c = GetParam();
    const CsvTable stats = statsTable({{"2025-06-05", "200", "100"}});
    const CsvTable details =
        makeTable({"实际回访日期", "Q1用户整体服务打分", "客服工单号(新建）", "问题标签", "Q9备注/用户其他的意见和建议"},
                  {{c.visit, c.score, c.ticket, c.tag, c.remark}});
    const WeeklyReport r = computeAfterSalesWeekly(stats, details, "2025-06-02", "2025-06-08");
    EXPECT_EQ(r.week.scoreCounts, oneScore(c.weekScore));
    EXPECT_EQ(r.week.complaintCount, c.weekRole == Role::complaint ? 1 : 0);
    EXPECT_EQ(r.week.feedbackCount, c.weekRole == Role::feedback ? 1 : 0);
    // issueCount is the sum of the two lists, so a complaint and a feedback row weigh the same.
    EXPECT_EQ(r.issueCount, r.week.complaintCount + r.week.feedbackCount);
    ASSERT_TRUE(r.cumulative.has_value());
    // The cumulative score is worked out from the cell text, because weekScore speaks for the week
    // alone.
    const int cumulativeScore = c.cumulative ? scoreOfText(c.score) : 0;
    EXPECT_EQ(r.cumulative->scoreCounts, oneScore(cumulativeScore));
    // Uses the week's role for the cumulative figures too. That holds while no case lies before
    // the week; such a case would need a role of its own.
    const bool cumulativeIssue = c.cumulative && c.weekRole != Role::none;
    EXPECT_EQ(r.cumulative->complaintCount + r.cumulative->feedbackCount, cumulativeIssue ? 1 : 0);
}

// The pairs around "5" show the feedback rule: with neither tag nor remark the ticket is scored
// but not listed, and with one of them it is listed. A complaint needs neither. The day after the
// end and an unreadable date count in neither period.
INSTANTIATE_TEST_SUITE_P(
    Cases, AfterSalesRowCases,
    ::testing::Values(
        AfterSalesRowCase{"complaintWithoutTagOrRemark", "2025-06-03", "1", "T", "", "", 1, Role::complaint, true},
        AfterSalesRowCase{"fiveWithoutTagOrRemark", "2025-06-03", "5", "T", "", "", 5, Role::none, true},
        AfterSalesRowCase{"fiveWithRemarkOnly", "2025-06-03", "5", "T", "", "很好", 5, Role::feedback, true},
        AfterSalesRowCase{"fourWithTagOnly", "2025-06-03", "4", "T", "售后-维修", "", 4, Role::feedback, true},
        AfterSalesRowCase{"dashWithTag", "2025-06-03", "-", "T", "售后", "", 0, Role::feedback, true},
        AfterSalesRowCase{"lowWithoutTicket", "2025-06-03", "3", "", "售后", "", 3, Role::none, true},
        AfterSalesRowCase{"decimalScore", "2025-06-03", "4.5", "T", "售后", "", 0, Role::none, true},
        AfterSalesRowCase{"lastMinuteOfEnd", "2025-06-08 23:59", "2", "T", "", "", 2, Role::complaint, true},
        AfterSalesRowCase{"dayAfterEnd", "2025-06-09", "2", "T", "", "", 0, Role::none, false},
        AfterSalesRowCase{"unreadableDate", "未知", "2", "T", "", "", 0, Role::none, false}),
    [](const auto& info) { return std::string(info.param.name); });

// afterSalesRow and the literal row in the after-sales DetailRowFields test rely on this order.
const std::vector<std::string> AFTER_SALES_HEADERS = {
    "服务中心代码", "服务订单号", "车辆唯一识别代码", "Q1用户整体服务打分", "Q9备注/用户其他的意见和建议", "问题标签",
    "客服工单号(新建）", "门店简称映射", "大区总映射", "FMC映射", "实际回访日期"};

// The parameters take the tag before the remark, while the columns have the remark first; the body
// swaps them.
Row afterSalesRow(std::string visit, std::string score, std::string ticket, std::string tag, std::string remark) {
    return {"", "", "", score, remark, tag, ticket, "", "", "", visit};
}

// Nine visits around the week, chosen so that the week and the cumulative figures differ in the
// totals, the score counts and the complaints.
TEST(AfterSalesWeekly, WeekAndCumulativeFigures) {
    const CsvTable stats = statsTable({
        {"2025-05-20", "100", "50"},
        {"2025-06-03", "40", "20"},
        {"2025-06-08 18:00", "10", "5"},
        {"2025-06-09", "1000", "1000"},
        {"坏", "7", "7"},
    });
    const CsvTable details = makeTable(AFTER_SALES_HEADERS, {
        afterSalesRow("2025-05-30", "1", "T0", "", ""),  // before the week: cumulative only
        afterSalesRow("2025-06-05 12:00", "2", "T1", "销售相关", ""),
        afterSalesRow("2025-06-03", "5", "T2", "", "希望增设充电桩"),
        afterSalesRow("2025-06-05 08:00", "3", "T3", "", ""),
        afterSalesRow("2025-06-09", "1", "T4", "", ""),
        afterSalesRow("坏日期", "1", "T5", "", ""),
        afterSalesRow("2025-06-02", "-", "T6", "车辆功能/故障-蓝牙连接", ""),
        afterSalesRow("2025-06-04", "5", "T7", "", ""),
        afterSalesRow("2025-06-04", "4", "", "活动相关", ""),
    });
    const WeeklyReport r = computeAfterSalesWeekly(stats, details, "2025-06-02", "2025-06-08");

    EXPECT_EQ(r.rangeLabel, "2025-6/2-2025-6/8");
    EXPECT_EQ(r.model, "");
    // 40 + 10 from 3 and 8 June. 9 June is past the end, and the unreadable date belongs to no
    // period.
    EXPECT_EQ(r.week.outbound, 50);
    EXPECT_EQ(r.week.connected, 25);
    EXPECT_EQ(r.week.connectionRate, 50);
    // T7 and the visit without a ticket are scored, although neither is listed. The "-" of T6 is
    // listed but not scored.
    EXPECT_EQ(r.week.scoreCounts, scores(0, 1, 1, 1, 2));
    EXPECT_EQ(r.positiveCount, 3);
    EXPECT_EQ(r.lowCount, 2);
    // 3 of 25 connected calls; the 2 low scores, 2 complaints and 2 feedback rows give 8 each.
    EXPECT_EQ(r.week.positiveRate, 12);
    EXPECT_EQ(r.week.lowRate, 8);
    EXPECT_EQ(r.week.complaintRate, 8);
    EXPECT_EQ(r.week.feedbackRate, 8);
    EXPECT_EQ(ticketsOf(r.complaints), (std::vector<std::string>{"T1", "T3"}));
    // T6 is from 2 June and T2 from 3 June, the reverse of their order in the table. T7 has a
    // ticket and a 5 but neither tag nor remark.
    EXPECT_EQ(ticketsOf(r.feedbackRows), (std::vector<std::string>{"T6", "T2"}));
    EXPECT_EQ(r.complaints[0].category, "销售服务");
    // T3 has no tag and no remark, and 售后服务 is what the classification returns for two empty
    // texts.
    EXPECT_EQ(r.complaints[1].category, "售后服务");
    EXPECT_EQ(r.feedbackRows[0].category, "功能使用");
    EXPECT_EQ(r.feedbackRows[1].category, "意见/建议");
    // Complaints and feedback are counted together here, unlike in the delivery report.
    EXPECT_EQ(r.feedbackCategories,
              withCounts(sevenCategories(), {{"意见/建议", 1}, {"销售服务", 1}, {"售后服务", 1}, {"功能使用", 1}}));
    EXPECT_EQ(r.issueCount, 4);

    ASSERT_TRUE(r.cumulative.has_value());
    const WeeklyFigures& c = *r.cumulative;
    // The week's 50 calls and the 100 of 20 May; connected calls are 25 + 50 = 75.
    EXPECT_EQ(c.outbound, 150);
    EXPECT_EQ(c.connected, 75);
    EXPECT_EQ(c.connectionRate, 50);
    EXPECT_EQ(c.scoreCounts, scores(1, 1, 1, 1, 2));
    // T0 of 30 May joins T1 and T3. T4, after the end, does not.
    EXPECT_EQ(c.complaintCount, 3);
    EXPECT_EQ(c.feedbackCount, 2);
    EXPECT_EQ(c.complaintRate, 4);
    // 2 of 75 is 2.7, rounded up to 3; 3 of 75 is exactly 4.
    EXPECT_EQ(c.feedbackRate, 3);
    EXPECT_EQ(c.positiveRate, 4);
    EXPECT_EQ(c.lowRate, 4);

    // The new-model fields are fixed for after-sales.
    EXPECT_EQ(r.dueCustomers + r.calledCustomers + r.successfulCustomers, 0);
    EXPECT_EQ(r.callRate + r.successRate + r.satisfactionRate, 0);
    EXPECT_FALSE(r.averageScore.has_value());
    EXPECT_EQ(r.modelScoreCounts, ScoreCounts{});
}

// The table's one visit and its one statistics row lie before the week, so the week must be empty
// while the cumulative figures are not.
TEST(AfterSalesWeekly, EmptyWeek) {
    const CsvTable details = makeTable(AFTER_SALES_HEADERS, {afterSalesRow("2025-05-30", "1", "T0", "", "")});
    const WeeklyReport r =
        computeAfterSalesWeekly(statsTable({{"2025-05-30", "5", "5"}}), details, "2025-06-02", "2025-06-08");
    EXPECT_EQ(r.issueCount, 0);
    // The fixed categories are present with 0 even when no row was classified.
    EXPECT_EQ(r.feedbackCategories, sevenCategories());
    EXPECT_TRUE(r.complaints.empty());
    EXPECT_TRUE(r.feedbackRows.empty());
    EXPECT_EQ(r.week.outbound, 0);
    EXPECT_EQ(r.cumulative->outbound, 5);
    EXPECT_EQ(r.cumulative->complaintCount, 1);
}

// The after-sales counterpart of the delivery test: here the category is computed and must not be
// empty, although the list has no such column.
TEST(AfterSalesWeekly, DetailRowFields) {
    const CsvTable details = makeTable(AFTER_SALES_HEADERS, {{"SC9", "2.5E+3", "VIN9", "2", "车机黑屏", "", "T9",
                                                              "南站店", "华南", "FMC-2", "2025-06-03"}});
    // "2.5E+3" is written out as 2500. The tag is empty, so 质量问题 comes from the remark 车机黑屏.
    const DetailRow expected{"南站店", "SC9", "华南", "FMC-2", "2500", "VIN9", "2",
                             "车机黑屏", "质量问题", "T9", "2025-06-03", ""};
    const WeeklyReport r = computeAfterSalesWeekly(statsTable({}), details, "2025-06-02", "2025-06-08");
    ASSERT_EQ(r.complaints.size(), 1u);
    EXPECT_EQ(r.complaints[0], expected);
}

// The week's rates are over the statistics table's connected calls of the
// week; rows of one visit day keep the call list's order.
TEST(AfterSalesWeekly, RatesOverTheWeeksConnectedCallsAndSameDayOrder) {
    // The first row is a day too early and the last has no readable date, which leaves 4 connected
    // calls as the denominator.
    const CsvTable stats = statsTable({{"2025-06-01", "10", "4"}, {"2025-06-03", "10", "4"}, {"a", "10", "4"}});
    const CsvTable details = makeTable(AFTER_SALES_HEADERS, {
        afterSalesRow("2025-06-05", "1", "T0", "", ""),
        afterSalesRow("2025-06-05 08:00", "2", "T1", "", ""),
        afterSalesRow("2025-06-03", "5", "T2", "", "好"),
    });
    const WeeklyReport r = computeAfterSalesWeekly(stats, details, "2025-06-02", "2025-06-08");
    EXPECT_EQ(r.week.outbound, 10);
    EXPECT_EQ(r.week.connected, 4);
    // Both visits are from 5 June. T0 has no time and T1 has 08:00, yet the order is that of the
    // list.
    EXPECT_EQ(ticketsOf(r.complaints), (std::vector<std::string>{"T0", "T1"}));
    EXPECT_EQ(ticketsOf(r.feedbackRows), (std::vector<std::string>{"T2"}));
    // 2 complaints over 4 connected calls; the single feedback row gives 25.
    EXPECT_EQ(r.week.complaintRate, 50);
    EXPECT_EQ(r.week.feedbackRate, 25);
    EXPECT_EQ(r.week.positiveRate, 25);
    EXPECT_EQ(r.week.lowRate, 50);
}

// The category comes from the row's tag and remark columns; a list without
// them classifies every row from empty texts.
TEST(AfterSalesWeekly, ClassifiesFromTheTagAndRemarkColumns) {
    // T0 has a tag and a remark that point to different categories, T1 a remark broken by a line
    // feed, and T2 a remark alone.
    const CsvTable details = makeTable(AFTER_SALES_HEADERS, {
        afterSalesRow("2025-06-03", "5", "T0", "交付相关", "车机黑屏"),
        afterSalesRow("2025-06-04", "5", "T1", "", "希望\n优化"),
        afterSalesRow("2025-06-05", "5", "T2", "", "蓝牙连接"),
    });
    const WeeklyReport r = computeAfterSalesWeekly(statsTable({}), details, "2025-06-02", "2025-06-08");
    ASSERT_EQ(r.feedbackRows.size(), 3u);
    // The tag prevails: the remark 车机黑屏 without a tag is classified as 质量问题 in DetailRowFields.
    EXPECT_EQ(r.feedbackRows[0].category, "交付服务");
    // The line feed sits between the two words of the remark, and the row ends up in 售后服务, the
    // category that two empty texts get as well.
    EXPECT_EQ(r.feedbackRows[1].category, "售后服务");
    EXPECT_EQ(r.feedbackRows[2].category, "功能使用");

    const CsvTable noTagOrRemark = makeTable({"Q1用户整体服务打分", "客服工单号(新建）", "实际回访日期"},
                                             {{"1", "T3", "2025-06-03"}});
    const WeeklyReport bare = computeAfterSalesWeekly(statsTable({}), noTagOrRemark, "2025-06-02", "2025-06-08");
    ASSERT_EQ(bare.complaints.size(), 1u);
    EXPECT_EQ(bare.complaints[0].category, "售后服务");
}

// ---- proposed range ----------------------------------------------------------

struct ProposalCase {
    const char* name;
    std::vector<Row> stats;
    // Visit date cells of the call list, one row for each; visitHeader names the column they are
    // put in and looked up by.
    std::vector<std::string> visits;
    std::string visitHeader;
    // The first and last day as ISO text, or nullopt when no week can be proposed.
    std::optional<std::pair<std::string, std::string>> expected;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ProposalCase& c, std::ostream* os) { *os << c.name; }

class ProposalCases : public ::testing::TestWithParam<ProposalCase> {};

TEST_P(ProposalCases, ProposesWeek) {
    const auto& c = GetParam();
    std::vector<Row> visitRows;
    // The second cell gives a row text of its own even when the visit date is empty.
    for (const std::string& v : c.visits) visitRows.push_back({v, "x"});
    const CsvTable details = makeTable({c.visitHeader, "其他"}, visitRows);
    const CsvTable stats = statsTable(c.stats);
    EXPECT_EQ(proposeWeeklyRange(stats, details, c.visitHeader), c.expected);
}

using Range = std::pair<std::string, std::string>;

// In endsOnEarlierLatestDay the statistics reach 10 June and the visits 8 June, so the week ends
// on the 8th. daysWithoutCallsIgnored passes over 5 and 20 June and ends on 4 June, where 2
// connected calls suffice although none went out. In unreadableStatsDateSkipped a single outbound
// call makes 3 June count. The last three cases lack a usable day in one table or in both.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProposalCases,
    ::testing::Values(
        ProposalCase{"endsOnEarlierLatestDay",
                     {{"2025-06-10", "5", "3"}, {"2025-06-01", "5", "3"}},
                     {"2025-06-08 10:00", "2025-06-01", "坏"},
                     "实际回访时间",
                     Range{"2025-06-02", "2025-06-08"}},
        ProposalCase{"daysWithoutCallsIgnored",
                     {{"2025-06-05", "0", "0"}, {"2025-06-20", "", "0"}, {"2025-06-04", "0", "2"}},
                     {"2025-06-30"},
                     "实际回访日期",
                     Range{"2025-05-29", "2025-06-04"}},
        ProposalCase{"unreadableStatsDateSkipped",
                     {{"坏", "5", "5"}, {"2025/6/3", "1", "0"}},
                     {"2025年6月9日"},
                     "实际回访时间",
                     Range{"2025-05-28", "2025-06-03"}},
        ProposalCase{"statsWithoutCalls", {{"2025-06-05", "0", "0"}}, {"2025-06-05"}, "实际回访时间", std::nullopt},
        ProposalCase{"noReadableVisit", {{"2025-06-05", "1", "1"}}, {"坏", ""}, "实际回访时间", std::nullopt},
        ProposalCase{"emptyTables", {}, {}, "实际回访时间", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The after-sales column holds 1 June and would give 26 May to 1 June, so the expected week shows
// which column was read.
TEST(ProposeWeeklyRange, DefaultVisitColumnIsDeliveryOne) {
    const CsvTable stats = statsTable({{"2025-06-10", "1", "1"}});
    const CsvTable details = makeTable({"实际回访时间", "实际回访日期"}, {{"2025-06-08", "2025-06-01"}});
    EXPECT_EQ(proposeWeeklyRange(stats, details), (Range{"2025-06-02", "2025-06-08"}));
}

// ---- model names ---------------------------------------------------------------

TEST(ListModelNames, CollapsesDedupesAndSortsStably) {
    // The two spellings of "RQ6 X" differ in their white space, as do the two of "RQ6", and each
    // pair must become one name. The empty cell and the ideographic space yield none.
    const CsvTable details = makeTable({"车型", "其他"}, {
        {"RQ6  X", "1"}, {"", "2"}, {"rq6", "3"}, {"RQ6\xE3\x80\x80X", "4"}, {"A9", "5"},
        {" RQ6 ", "6"}, {"A10", "7"}, {"\xE3\x80\x80", "8"}, {"RQ6", "9"},
    });
    // Case-blind comparison: "rq6" and "RQ6" compare equal and keep their
    // order of first appearance.
    const FunctionCollator caseBlind([](std::string_view a, std::string_view b) {
        auto lower = [](std::string_view s) {
            std::string out(s);
            // std::tolower is undefined for negative values other than EOF, which a plain char can
            // hold for bytes above 127, hence the cast to unsigned char.
            for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            return out;
        };
        return lower(a).compare(lower(b));
    });
    // "A10" precedes "A9" because 1 sorts before 9 character by character. "rq6" and "RQ6" are
    // both kept, since duplicates are found by exact text and not by the collator.
    EXPECT_EQ(listModelNames(details, caseBlind), (std::vector<std::string>{"A10", "A9", "rq6", "RQ6", "RQ6 X"}));
}

TEST(ListModelNames, ZhCnOrder) {
    const CsvTable details = makeTable({"车型"}, {{"星舰"}, {"A9"}, {"安途"}, {"A10"}, {"北极星"}});
    // Han characters by pinyin come before Latin letters; digits one by one.
    EXPECT_EQ(listModelNames(details, *makeZhCnCollator()),
              (std::vector<std::string>{"安途", "北极星", "星舰", "A10", "A9"}));
    // A list with a header and no rows gives an empty result.
    EXPECT_TRUE(listModelNames(makeTable({"车型"}, {}), *makeZhCnCollator()).empty());
}

// EXPECT_STREQ compares the characters; EXPECT_EQ on C strings would compare the pointers.
TEST(WeeklyKind, Names) {
    EXPECT_STREQ(weeklyKindName(WeeklyKind::delivery), "delivery");
    EXPECT_STREQ(weeklyKindName(WeeklyKind::afterSales), "afterSales");
}

}  // namespace
}  // namespace corvana
