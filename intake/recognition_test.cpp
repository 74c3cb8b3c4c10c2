/*
 * Checks the header rules that accept or refuse an uploaded table, and the matching of contact
 * results. Tables are built by parsing a header line, so the rules run on real CsvTable objects.
 * The checks that throw go through outcome, which turns a return or a UserError into one string;
 * the cases compare that string whole, so the wording and order of the missing columns are fixed
 * too. findHeader, contactResultIndex and isRosterTable are called directly, each with cases of
 * its own.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "intake/csv_table.h"
#include "intake/recognition.h"
#include "intake/text.h"
#include "intake/user_error.h"

namespace corvana {
namespace {

using Headers = std::vector<std::string>;

// Gives a table with a header row and no data rows. Names are joined without quoting, so they must
// hold no comma, quote or line break.
CsvTable tableWithHeaders(const Headers& headers) {
    return parseCsv(join(headers, ",") + "\n", "t.csv");
}

Headers concat(std::initializer_list<Headers> parts) {
    Headers out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const Headers ATTEMPT_1 = {"首呼时间", "首呼接通情况"};
// The long form, with full-width parentheses. The rules also take the short "二呼时间", as the
// shortSecondAttemptHeader case shows.
const Headers ATTEMPT_2 = {"二呼时间（首呼未完成回访）", "二呼接通情况"};
const Headers ATTEMPT_3 = {"三呼时间（二呼未完成回访）", "三呼接通情况"};
const Headers ATTEMPT_4 = {"四呼时间（三呼未完成回访）", "四呼接通情况"};
const Headers COMMON = {"回访人", "最终成功回访时间"};
const Headers STATS = {"日期", "外呼量", "外呼接通量"};
// The ticket header at index 12 mixes an ASCII opening with a full-width closing parenthesis, and
// the rule wants exactly that. One case below replaces it by index, so new entries must not shift
// it.
const Headers DELIVERY_LIST = {"订单编号",         "交付时间",   "车型",       "VIN",
                               "交付门店编码",     "实际回访时间", "首呼时间",   "最终成功回访时间",
                               "Q2用户整体服务打分", "Q12备注/其他建议意见", "问题标签", "用户问题分类",
                               "客服工单号(新建）", "门店名称映射", "大区总映射", "FMC映射"};
// Shares four headers with DELIVERY_LIST (问题标签, 客服工单号(新建）, 大区总映射 and FMC映射), which is why the
// refusal in afterSalesListInStatsSlot leaves those four out.
const Headers AFTER_SALES_LIST = {"服务中心代码", "服务订单号", "车辆唯一识别代码", "Q1用户整体服务打分",
                                  "Q9备注/用户其他的意见和建议", "问题标签", "客服工单号(新建）",
                                  "门店简称映射", "大区总映射", "FMC映射", "实际回访日期"};

enum class Rule { delivery, afterSales, lowScore, lfp, faultRepair, weekly, afterSalesList };

// Runs a rule; gives the accepted kind ("details"/"stats") or the refusal's message.
std::string outcome(Rule rule, const CsvTable& t) {
    // Only UserError becomes a string; another exception leaves the function and fails the test.
    try {
        switch (rule) {
            case Rule::delivery: checkDailyDelivery(t); break;
            case Rule::afterSales: checkDailyAfterSales(t); break;
            case Rule::lowScore: checkDailyLowScore(t); break;
            case Rule::lfp: checkDailyLfp(t); break;
            case Rule::faultRepair: checkDailyFaultRepair(t); break;
            // The one rule that tells two kinds apart, so it returns here instead of reaching the
            // shared "details" below.
            case Rule::weekly: return recognizeWeeklyTable(t) == WeeklyTableKind::stats ? "stats" : "details";
            case Rule::afterSalesList: checkAfterSalesCallList(t); break;
        }
        return "details";
    } catch (const UserError& e) {
        // The prefix keeps a refusal apart from an accepted kind, whatever its text.
        return std::string("refused: ") + e.what();
    }
}

struct RecognitionCase {
    const char* name;
    Rule rule;
    Headers headers;
    std::string expected;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RecognitionCase& c, std::ostream* os) { *os << c.name; }

class RecognitionCases : public ::testing::TestWithParam<RecognitionCase> {};

TEST_P(RecognitionCases, AcceptsOrNamesWhatIsMissing) {
    const auto& c = GetParam();
    EXPECT_EQ(outcome(c.rule, tableWithHeaders(c.headers)), c.expected);
}

// Missing columns are named in a fixed order: agent, final success time, then time and result of
// each attempt. Attempts appear by number, so a missing 二呼时间 is reported as 2呼时间, and either
// accepted spelling satisfies it. In bothListsIsStats the statistics headers win because
// recognizeWeeklyTable tests them first. The low-score rule asks for two attempts and no final
// success time.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecognitionCases,
    ::testing::Values(
        RecognitionCase{"deliveryComplete", Rule::delivery, concat({COMMON, ATTEMPT_1, ATTEMPT_2, ATTEMPT_3}),
                        "details"},
        RecognitionCase{"extraColumnsAndAnyOrder", Rule::delivery,
                        concat({ATTEMPT_3, {"其他"}, ATTEMPT_1, COMMON, ATTEMPT_2}), "details"},
        RecognitionCase{"shortSecondAttemptHeader", Rule::delivery,
                        concat({COMMON, ATTEMPT_1, {"二呼时间", "二呼接通情况"}, ATTEMPT_3}), "details"},
        RecognitionCase{"deliveryMissingAgentAndSecondAttempt", Rule::delivery,
                        concat({{"最终成功回访时间"}, ATTEMPT_1, ATTEMPT_3}),
                        "refused: 无法识别交付日报数据源，缺少：回访人、2呼时间、2呼接通情况"},
        RecognitionCase{"asciiParenthesesMatchNoAlternative", Rule::delivery,
                        concat({COMMON, ATTEMPT_1, {"二呼时间(首呼未完成回访)", "二呼接通情况"}, ATTEMPT_3}),
                        "refused: 无法识别交付日报数据源，缺少：2呼时间"},
        RecognitionCase{"emptyDeliveryListNamesEverything", Rule::delivery, {"备注"},
                        "refused: 无法识别交付日报数据源，缺少：回访人、最终成功回访时间、1呼时间、1呼接通情况、"
                        "2呼时间、2呼接通情况、3呼时间、3呼接通情况"},
        RecognitionCase{"afterSalesNeedsFourAttempts", Rule::afterSales,
                        concat({COMMON, ATTEMPT_1, ATTEMPT_2, ATTEMPT_3}),
                        "refused: 无法识别售后日报数据源，缺少：4呼时间、4呼接通情况"},
        RecognitionCase{"afterSalesFinalSuccessNamedAfterAgent", Rule::afterSales,
                        concat({ATTEMPT_1, ATTEMPT_2, ATTEMPT_3, ATTEMPT_4}),
                        "refused: 无法识别售后日报数据源，缺少：回访人、最终成功回访时间"},
        RecognitionCase{"lfpLabel", Rule::lfp, concat({{"回访人"}, ATTEMPT_1, ATTEMPT_2, ATTEMPT_3, ATTEMPT_4}),
                        "refused: 无法识别LFP电池专项回收日报数据源，缺少：最终成功回访时间"},
        RecognitionCase{"lfpComplete", Rule::lfp, concat({COMMON, ATTEMPT_1, ATTEMPT_2, ATTEMPT_3, ATTEMPT_4}),
                        "details"},
        RecognitionCase{"faultRepairLabel", Rule::faultRepair, concat({COMMON, ATTEMPT_1, ATTEMPT_2}),
                        "refused: 无法识别故障维修日报数据源，缺少：3呼时间、3呼接通情况"},
        RecognitionCase{"lowScoreNeedsNoFinalSuccess", Rule::lowScore,
                        concat({{"回访人"}, ATTEMPT_1, {"二呼时间"}, {"二呼接通情况"}}), "details"},
        RecognitionCase{"lowScoreOwnMessage", Rule::lowScore, {"回访人", "首呼时间", "二呼接通情况"},
                        "refused: 无法识别随手评低分日报数据源，缺少：1呼接通情况、2呼时间"},
        RecognitionCase{"statsTable", Rule::weekly, concat({STATS, {"备注"}}), "stats"},
        RecognitionCase{"deliveryListIsDetails", Rule::weekly, DELIVERY_LIST, "details"},
        RecognitionCase{"bothListsIsStats", Rule::weekly, concat({DELIVERY_LIST, STATS}), "stats"},
        RecognitionCase{"afterSalesListInStatsSlot", Rule::weekly, AFTER_SALES_LIST,
                        "refused: 无法识别文件。统计表缺少：日期、外呼量、外呼接通量；回访清单缺少：订单编号、"
                        "交付时间、车型、VIN、交付门店编码、实际回访时间、首呼时间、最终成功回访时间、"
                        "Q2用户整体服务打分、Q12备注/其他建议意见、用户问题分类、门店名称映射"},
        RecognitionCase{"ticketHeaderWithTwoAsciiParentheses", Rule::weekly,
                        [] {
                            Headers h = DELIVERY_LIST;
                            // Both parentheses are ASCII here, so this header alone is reported
                            // missing on the delivery side.
                            h[12] = "客服工单号(新建)";
                            return h;
                        }(),
                        "refused: 无法识别文件。统计表缺少：日期、外呼量、外呼接通量；回访清单缺少：客服工单号(新建）"},
        RecognitionCase{"statsMissingOneHeader", Rule::weekly, {"日期", "外呼量", "VIN"},
                        "refused: 无法识别文件。统计表缺少：外呼接通量；回访清单缺少：订单编号、交付时间、车型、"
                        "交付门店编码、实际回访时间、首呼时间、最终成功回访时间、Q2用户整体服务打分、"
                        "Q12备注/其他建议意见、问题标签、用户问题分类、客服工单号(新建）、门店名称映射、"
                        "大区总映射、FMC映射"},
        RecognitionCase{"afterSalesListComplete", Rule::afterSalesList, AFTER_SALES_LIST, "details"},
        RecognitionCase{"statsTableInAfterSalesListSlot", Rule::afterSalesList, STATS,
                        "refused: 无法识别售后回访清单，缺少：服务中心代码、服务订单号、车辆唯一识别代码、"
                        "Q1用户整体服务打分、Q9备注/用户其他的意见和建议、问题标签、客服工单号(新建）、"
                        "门店简称映射、大区总映射、FMC映射、实际回访日期"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindHeader, GivesFirstAlternativeInListOrder) {
    const auto& second = THREE_ATTEMPTS[1].time;
    // The table holds both spellings with the short one first; the long one still wins because
    // findHeader walks the alternatives, not the columns.
    EXPECT_EQ(findHeader(tableWithHeaders({"二呼时间", "二呼时间（首呼未完成回访）"}), second),
              "二呼时间（首呼未完成回访）");
    EXPECT_EQ(findHeader(tableWithHeaders({"二呼时间"}), second), "二呼时间");
    EXPECT_EQ(findHeader(tableWithHeaders({"二呼时间(首呼未完成回访)"}), second), "");
    EXPECT_EQ(findHeader(tableWithHeaders({"首呼时间"}), {}), "");
}

struct ContactCase {
    std::string cell;
    int index;
};

TEST(ContactResults, MatchWithWhiteSpaceRemovedAndNothingElse) {
    // The escapes are U+3000, U+00A0 and U+FEFF, all of which must count as white space. A cell
    // that stops early, such as 接通并成功, fails because the whole target must be used up; one that
    // goes on, such as 空号空号, fails at the first extra character.
    const std::vector<ContactCase> cases = {
        {"接通并成功回访", 0},
        {"接通 并成功回访", 0},
        {" \t接通并成功\xE3\x80\x80回访\xC2\xA0", 0},
        {"接通但拒绝回访", 1},
        {"未接通/通话中/拒接", 2},
        {"未接通 / 通话中 / 拒接", 2},
        {"空号", 3},
        {"空\xEF\xBB\xBF号", 3},
        {"未接通／通话中／拒接", -1},  // full-width slashes
        {"预约回访", -1},
        {"", -1},
        {"   ", -1},
        {"接通并成功", -1},
        {"接通并成功回访访", -1},
        {"空号空号", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(contactResultIndex(c.cell), c.index) << c.cell;
    }
}

TEST(RosterTable, NeedsNameAndAMonthDayHeader) {
    // A day header is one or two ASCII digits, 月, one or two digits, 日 and nothing after. "111月3日"
    // fails since the reader takes a third digit and then refuses the count, and "11月3日班次" fails
    // since text is left over. Column order and extra columns do not matter, but 名字 does not stand
    // in for 姓名.
    const std::vector<std::pair<Headers, bool>> cases = {
        {{"姓名", "11月3日"}, true},
        {{"11月3日", "工号", "姓名", "11月4日"}, true},
        {{"姓名", "03月05日"}, true},
        {{"姓名", "1月1日"}, true},
        {{"姓名", "11-3"}, false},
        {{"姓名", "11/3"}, false},
        {{"姓名", "2025年11月3日"}, false},
        {{"姓名", "111月3日"}, false},
        {{"姓名", "11月3日班次"}, false},
        {{"姓名", "十一月三日"}, false},
        {{"姓名", "１１月３日"}, false},  // full-width digits
        {{"名字", "11月3日"}, false},
        {{"姓名"}, false},
    };
    for (const auto& [headers, expected] : cases) {
        EXPECT_EQ(isRosterTable(tableWithHeaders(headers)), expected) << join(headers, ",");
    }
}

}  // namespace
}  // namespace corvana
