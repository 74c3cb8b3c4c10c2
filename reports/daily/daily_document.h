#pragma once
// The daily report element: the figures of the five business lines for one
// date, followed by the blank template sections that the staff fill in after
// pasting the report into Feishu.
#include <array>
#include <string>
#include <string_view>

#include "reports/daily/call_stats.h"
#include "reports/daily/roster.h"

namespace corvana {

// The columns of the per-person table, in order.
inline constexpr std::array<std::string_view, 13> PERSON_TABLE_HEADERS = {
    "姓名",       "交付外呼量",     "交付接通量",     "售后外呼量", "售后接通量",
    "随手评外呼量", "随手评接通量",   "LFP外呼量",      "LFP接通量",  "故障维修外呼量",
    "故障维修接通量", "总外呼量",     "总接通量"};

struct DailyReportDocument {
    std::string selectedDate;  // YYYY-MM-DD
    Attendance attendance;     // of selectedDate
    DailyLineReport deliveryReport;
    DailyLineReport afterSalesReport;
    DailyLineReport lowScoreReport;
    DailyLineReport lfpReport;
    DailyLineReport faultRepairReport;
    long long rosterPeopleCount = 0;  // names in rosterNames of the roster
};

// The five line reports in DAILY_LINES order.
std::array<const DailyLineReport*, 5> dailyLineReports(const DailyReportDocument& doc);

// The sums and per-head averages that the report prints.
struct DailyTotals {
    CallStats dayTotal;    // the five lines' daily figures summed
    CallStats mtdTotal;    // the five lines' month-to-date figures summed
    CallStats dayAverage;  // dayTotal per person on shift
    CallStats mtdAverage;  // mtdTotal per person on the roster
};
DailyTotals computeDailyTotals(const DailyReportDocument& doc);

// The report element: an <article class="feishu-report daily-report"> as the
// preview shows it and as the exported document embeds it.
std::string renderDailyReport(const DailyReportDocument& doc);

}  // namespace corvana
