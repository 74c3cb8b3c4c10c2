#pragma once
// The daily report element: the figures of the five business lines for one
// date, followed by the blank template sections that the staff fill in after
// pasting the report into Feishu.
#include <array>
#include <string>
#include <string_view>

#include "reports/daily/daily_report.h"

namespace corvana {

// The columns of the per-person table, in order.
inline constexpr std::array<std::string_view, 13> PERSON_TABLE_HEADERS = {
    "姓名",       "交付外呼量",     "交付接通量",     "售后外呼量", "售后接通量",
    "随手评外呼量", "随手评接通量",   "LFP外呼量",      "LFP接通量",  "故障维修外呼量",
    "故障维修接通量", "总外呼量",     "总接通量"};

// The report element: an <article class="feishu-report daily-report"> as the
// preview shows it and as the exported document embeds it.
std::string renderDailyReport(const DailyReport& report);

}  // namespace corvana
