#include "samples/sample_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "intake/csv_table.h"
#include "intake/decode.h"
#include "intake/gb18030_encoder.h"
#include "intake/recognition.h"
#include "opinions/opinion_records.h"
#include "reports/daily/call_stats.h"
#include "reports/daily/roster.h"
#include "reports/weekly/classification.h"
#include "reports/weekly/weekly_figures.h"

namespace corvana {
namespace {

Date dayOf(const char* iso) { return *parseCellDate(iso); }

CsvTable tableOf(const SampleFile& file) { return parseCsv(decodeCsvBytes(file.bytes), file.fileName); }

// The files, each read as its upload slot reads it.
struct SampleTables {
    CsvTable roster;
    std::vector<CsvTable> dailyLines;  // DAILY_LINES order
    CsvTable deliveryStats, deliveryList, afterSalesStats, afterSalesList;

    explicit SampleTables(const std::vector<SampleFile>& files)
        : roster(tableOf(files.at(0))),
          deliveryStats(tableOf(files.at(6))),
          deliveryList(tableOf(files.at(7))),
          afterSalesStats(tableOf(files.at(8))),
          afterSalesList(tableOf(files.at(9))) {
        for (std::size_t i = 1; i <= 5; ++i) dailyLines.push_back(tableOf(files.at(i)));
    }
};

// Days that move the month to date and the weeks across the ends of months and years.
class SampleDay : public ::testing::TestWithParam<const char*> {
protected:
    Date today = dayOf(GetParam());
    std::vector<SampleFile> files = makeSampleFiles(today);
};

INSTANTIATE_TEST_SUITE_P(Days, SampleDay,
                         ::testing::Values("2025-11-15", "2025-11-08", "2025-11-07", "2025-01-05", "2024-02-29",
                                           "2025-12-31", "2026-03-01"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return "On" + name;
                         });

TEST_P(SampleDay, EveryFilePassesItsSlot) {
    const auto isStats = [](const CsvTable& t) { EXPECT_EQ(recognizeWeeklyTable(t), WeeklyTableKind::stats); };
    const struct {
        const char* fileName;
        std::function<void(const CsvTable&)> check;
    } slots[] = {
        {"01-满意度回访班表.csv", [](const CsvTable& t) { EXPECT_TRUE(isRosterTable(t)); }},
        {"02-交付T+7回访清单.csv", checkDailyDelivery},
        {"03-售后T+7回访清单.csv", checkDailyAfterSales},
        {"04-随手评低分明细.csv", checkDailyLowScore},
        {"05-LFP电池专项回访清单.csv", checkDailyLfp},
        {"06-故障维修回访清单.csv", checkDailyFaultRepair},
        {"周报-交付-数据统计表.csv", isStats},
        {"周报-交付-T+7回访清单.csv",
         [](const CsvTable& t) { EXPECT_EQ(recognizeWeeklyTable(t), WeeklyTableKind::details); }},
        {"周报-售后-数据统计表.csv", isStats},
        {"周报-售后-T+7回访清单.csv", checkAfterSalesCallList},
        {"开放意见-售后回访Q9.csv",
         [](const CsvTable& t) { EXPECT_EQ(extractOpinionRecords(t).size(), 48u); }},
    };
    ASSERT_EQ(files.size(), std::size(slots));
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(slots[i].fileName);
        EXPECT_EQ(files[i].fileName, slots[i].fileName);
        const CsvTable table = tableOf(files[i]);
        EXPECT_NO_THROW(slots[i].check(table));
        EXPECT_GE(table.rowCount(), 20u);
        EXPECT_LE(table.rowCount(), 600u);
    }
}

// The roster is saved as a spreadsheet on a Chinese Windows saves "CSV": in
// gb18030, which is not UTF-8 and reads back to exactly the text that was
// encoded (the encoder is one-to-one, so encoding the text read gives the
// file again only when it is that text). The others carry a byte-order mark.
TEST_P(SampleDay, EncodingsAndLineEnds) {
    for (const SampleFile& file : files) {
        SCOPED_TRACE(file.fileName);
        EXPECT_EQ(file.bytes.substr(file.bytes.size() - 2), "\r\n");
        std::size_t lineEnds = 0, lineFeeds = 0;
        for (std::size_t i = 0; i < file.bytes.size(); ++i) {
            lineFeeds += file.bytes[i] == '\n';
            lineEnds += file.bytes[i] == '\n' && i > 0 && file.bytes[i - 1] == '\r';
        }
        EXPECT_EQ(lineEnds, lineFeeds);
    }
    const SampleFile& roster = files.at(0);
    EXPECT_FALSE(isStrictUtf8(roster.bytes));
    EXPECT_NE(roster.bytes.rfind("\xEF\xBB\xBF", 0), 0u);
    const std::string text = decodeCsvBytes(roster.bytes);
    EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos);  // no U+FFFD
    EXPECT_EQ(encodeGb18030(text), roster.bytes);
    EXPECT_EQ(tableOf(roster).headers().at(1), "姓名");
    for (std::size_t i = 1; i < files.size(); ++i) {
        EXPECT_EQ(files[i].bytes.rfind("\xEF\xBB\xBF", 0), 0u) << files[i].fileName;
        EXPECT_TRUE(isStrictUtf8(files[i].bytes)) << files[i].fileName;
    }
}

// The daily report of the day: people on shift, and calls and connections on
// every line, made only by people on shift that day.
TEST_P(SampleDay, DailyReportOfTheDayHasCallsOnEveryLine) {
    const SampleTables t(files);
    const std::string date = formatIsoDate(today);
    const Attendance attendance = lookupAttendance(t.roster, date);
    ASSERT_TRUE(attendance.found) << attendance.dateHeader;
    EXPECT_GE(attendance.count, 8);
    EXPECT_LT(attendance.count, 20);
    const std::vector<std::string> staff = rosterNames(t.roster);
    EXPECT_EQ(staff.size(), 20u);
    for (std::size_t i = 0; i < DAILY_LINES().size(); ++i) {
        SCOPED_TRACE(DAILY_LINES()[i].label);
        const DailyLineReport report = buildDailyLineReport(DAILY_LINES()[i], t.dailyLines[i], date, staff);
        EXPECT_GT(report.daily.outbound, 0);
        EXPECT_GT(report.daily.connected, 0);
        EXPECT_LE(report.daily.connected, report.daily.outbound);
        EXPECT_EQ(report.mtdStartDate, formatIsoDate(mtdStartFor(today)));
        if (report.mtdStartDate == date) {
            EXPECT_EQ(report.mtd, report.daily);
        } else {
            EXPECT_GT(report.mtd.outbound, report.daily.outbound);
        }
        long long byPeople = 0;
        for (const PersonCallStats& p : report.people) {
            byPeople += p.outbound;
            const bool onShift =
                std::find(attendance.names.begin(), attendance.names.end(), p.name) != attendance.names.end();
            if (!onShift) EXPECT_EQ(p.outbound, 0) << p.name;
        }
        EXPECT_EQ(byPeople, report.daily.outbound);
    }
}

// Both weekly reports over the proposed week (the seven days up to the day):
// statistics, complaints, feedback of all seven categories, and for the
// delivery report the new model's customers.
TEST_P(SampleDay, WeeklyReportsOfTheProposedWeek) {
    const SampleTables t(files);
    const std::pair<std::string, std::string> week{formatIsoDate(addDays(today, -6)), formatIsoDate(today)};
    ASSERT_EQ(proposeWeeklyRange(t.deliveryStats, t.deliveryList, DELIVERY_VISIT_DATE_HEADER), week);
    ASSERT_EQ(proposeWeeklyRange(t.afterSalesStats, t.afterSalesList, AFTER_SALES_VISIT_DATE_HEADER), week);

    const WeeklyReport delivery = computeDeliveryWeekly(t.deliveryStats, t.deliveryList, week.first, week.second, "RQ6");
    const WeeklyReport afterSales = computeAfterSalesWeekly(t.afterSalesStats, t.afterSalesList, week.first, week.second);
    for (const WeeklyReport* r : {&delivery, &afterSales}) {
        SCOPED_TRACE(weeklyKindName(r->kind));
        EXPECT_GT(r->week.outbound, r->week.connected);
        EXPECT_GT(r->week.connected, 0);
        EXPECT_GE(r->week.complaintCount, 3);
        EXPECT_GE(r->week.feedbackCount, 5);
        EXPECT_LE(r->week.positiveRate + r->week.lowRate, 100);
        ASSERT_EQ(r->feedbackCategories.size(), FEEDBACK_CATEGORIES.size());
        for (const auto& [category, count] : r->feedbackCategories) EXPECT_GT(count, 0) << category;
    }
    EXPECT_GT(delivery.dueCustomers, 0);
    EXPECT_GT(delivery.calledCustomers, 0);
    EXPECT_GT(delivery.successfulCustomers, 0);
    EXPECT_TRUE(delivery.averageScore.has_value());
    ASSERT_TRUE(afterSales.cumulative.has_value());
    EXPECT_GT(afterSales.cumulative->outbound, afterSales.week.outbound);
    EXPECT_GT(afterSales.cumulative->complaintCount, afterSales.week.complaintCount);
}

// What the export quotes: a cell with a comma, a double quote or a line break.
bool needsQuotes(std::string_view cell) { return cell.find_first_of(",\"\r\n") != std::string_view::npos; }

// The call lists, files 1 to 5 and 7 and 9.
constexpr std::size_t CALL_LISTS[] = {1, 2, 3, 4, 5, 7, 9};

// About one row in twenty of every call list holds a cell that the export
// quotes, as real exports do: half-width commas, double quotes and line
// breaks, each of them in the set. The share is taken on a larger set, where
// it is steady.
TEST(SampleFiles, OneRowInTwentyOfEveryCallListIsQuoted) {
    for (const SampleSize size : {SampleSize{}, SampleSize{7000, 20}}) {
        SCOPED_TRACE(size.callListRows);
        const std::vector<SampleFile> files = makeSampleFiles(dayOf("2025-11-15"), size);
        bool comma = false, quote = false, lineBreak = false;
        for (const std::size_t i : CALL_LISTS) {
            SCOPED_TRACE(files[i].fileName);
            const CsvTable t = tableOf(files[i]);
            std::size_t quoted = 0;
            for (std::size_t r = 0; r < t.rowCount(); ++r) {
                bool any = false;
                for (std::size_t c = 0; c < t.columnCount(); ++c) {
                    const std::string_view cell = t.cell(r, static_cast<CsvTable::Column>(c));
                    any = any || needsQuotes(cell);
                    comma = comma || cell.find(',') != std::string_view::npos;
                    quote = quote || cell.find('"') != std::string_view::npos;
                    lineBreak = lineBreak || cell.find("\r\n") != std::string_view::npos;
                }
                quoted += any;
            }
            const double share = static_cast<double>(quoted) / static_cast<double>(t.rowCount());
            EXPECT_GT(quoted, 0u);
            if (size.callListRows) {
                EXPECT_GT(share, 0.035);
                EXPECT_LT(share, 0.07);
            }
        }
        EXPECT_TRUE(comma && quote && lineBreak);
    }
}

// A larger set, as the benchmarks ask for: every call list holds the rows
// asked for, spread evenly over the days, the roster the staff asked for, each
// name once; the files still pass their slots and the day's daily report
// holds the calls of people on shift.
TEST(SampleFiles, LargerSetsHoldTheRowsAndStaffAskedFor) {
    const Date today = dayOf("2025-12-15");
    const std::vector<SampleFile> files = makeSampleFiles(today, SampleSize{3500, 60});
    const SampleTables t(files);
    for (const std::size_t i : CALL_LISTS) EXPECT_EQ(tableOf(files[i]).rowCount(), 3500u) << files[i].fileName;
    EXPECT_EQ(t.deliveryStats.rowCount(), 35u);
    EXPECT_EQ(recognizeWeeklyTable(t.deliveryStats), WeeklyTableKind::stats);
    EXPECT_EQ(recognizeWeeklyTable(t.deliveryList), WeeklyTableKind::details);
    EXPECT_NO_THROW(checkAfterSalesCallList(t.afterSalesList));

    std::vector<std::string> staff = rosterNames(t.roster);
    EXPECT_EQ(staff.size(), 60u);
    std::sort(staff.begin(), staff.end());
    EXPECT_EQ(std::adjacent_find(staff.begin(), staff.end()), staff.end());

    const std::string date = formatIsoDate(today);
    const Attendance attendance = lookupAttendance(t.roster, date);
    EXPECT_GE(attendance.count, 30);
    for (std::size_t i = 0; i < DAILY_LINES().size(); ++i) {
        SCOPED_TRACE(DAILY_LINES()[i].label);
        EXPECT_NO_THROW(DAILY_LINES()[i].check(t.dailyLines[i]));
        const DailyLineReport report = buildDailyLineReport(DAILY_LINES()[i], t.dailyLines[i], date, staff);
        EXPECT_GT(report.daily.connected, 10);
        long long byPeople = 0;
        for (const PersonCallStats& p : report.people) byPeople += p.outbound;
        EXPECT_EQ(byPeople, report.daily.outbound);
    }
}

// The open-feedback file: the Q9 column among the columns that never leave
// the machine, rows without Q9 text between the records, the target column
// empty, and answers that the export quotes. The benchmark's file holds the
// records asked for, each row once.
TEST(SampleFiles, OpinionFileHoldsTheRecordsAskedFor) {
    for (const std::size_t records : {std::size_t{0}, std::size_t{5000}}) {
        SCOPED_TRACE(records);
        const SampleFile file = makeSampleFiles(dayOf("2025-12-15"), SampleSize{0, 20, records}).back();
        EXPECT_EQ(file.fileName, "开放意见-售后回访Q9.csv");
        const CsvTable t = tableOf(file);
        for (const char* header : {"VIN", "工单号", "订单号", "服务中心", "问题标签", "是否服务流程类问题"}) {
            EXPECT_TRUE(t.hasHeader(header)) << header;
        }
        const OpinionColumns columns = findOpinionColumns(t);
        EXPECT_GT(columns.source, 0);
        const std::vector<OpinionRecord> found = extractOpinionRecords(t);
        const std::size_t expected = records ? records : 48;
        EXPECT_EQ(found.size(), expected);
        EXPECT_GT(t.rowCount(), expected + expected / 10);
        EXPECT_LT(t.rowCount(), expected + expected / 3);
        EXPECT_EQ(found.back().rowNumber, static_cast<long long>(t.rowCount()) + 1);
        bool comma = false, quote = false, lineBreak = false, tag = false, process = false;
        for (const OpinionRecord& r : found) {
            comma = comma || r.q9.find(',') != std::string::npos;
            quote = quote || r.q9.find('"') != std::string::npos;
            lineBreak = lineBreak || r.q9.find('\n') != std::string::npos;
            tag = tag || !r.problemTag.empty();
            process = process || r.serviceProcessIssue == "是";
        }
        EXPECT_TRUE(comma && quote && lineBreak && tag && process);
        for (std::size_t r = 0; r < t.rowCount(); ++r) EXPECT_EQ(t.cell(r, columns.target), "") << r;
    }
}

// The same day gives the same bytes; the next day moves every call list and
// statistics table, and the roster only with the month.
TEST(SampleFiles, SameDaySameBytes) {
    const std::vector<SampleFile> a = makeSampleFiles(dayOf("2025-11-30"));
    const std::vector<SampleFile> b = makeSampleFiles(dayOf("2025-11-30"));
    const std::vector<SampleFile> c = makeSampleFiles(dayOf("2025-12-01"));
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].fileName, b[i].fileName);
        EXPECT_EQ(a[i].bytes, b[i].bytes) << a[i].fileName;
        EXPECT_NE(a[i].bytes, c[i].bytes) << a[i].fileName;
    }
    EXPECT_EQ(makeSampleFiles(dayOf("2025-11-15")).at(0).bytes, a.at(0).bytes);
}

}  // namespace
}  // namespace corvana
