#pragma once
// The figures of the daily and weekly reports as JSON, in the one shape that
// `corvana-report daily|weekly --json` prints and the WebAssembly exports
// hand to the page. Every record's fields appear under their own names and in
// the record's order.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "reports/daily/call_stats.h"
#include "reports/daily/daily_report.h"
#include "reports/weekly/chart_drawing.h"
#include "reports/weekly/weekly_report.h"

namespace corvana {

using ReportJson = nlohmann::ordered_json;

// {outbound, connected, connectionRate}
ReportJson callStatsJson(const CallStats& stats);

// One business line: {label, date, mtdStartDate, mtdEndDate, daily, mtd,
// people: [{name, outbound, connected, connectionRate}, ...]}.
ReportJson dailyLineJson(std::string_view label, const DailyLineReport& report);

// The daily figures: {attendance, rosterNames, lines (in DAILY_LINES order),
// dayTotal, mtdTotal, dayAverage, mtdAverage}.
ReportJson dailyFiguresJson(const DailyReport& report, const std::vector<std::string>& rosterNames);

// Every field of a weekly report. Amounts read from the statistics table are
// whole numbers when they are whole, else their shortest form; averageScore is
// null when there is none; issueCount and cumulative appear only when the
// report has them (the after-sales report).
ReportJson weeklyReportJson(const WeeklyReport& report);

// A chart drawing as a compact JSON array, one array per operation in the
// order of the canvas call: [name, text (when the operation has one),
// numbers...], e.g. [["setSize",1800,940],["scale",2,2],["fillStyle","#ffffff"],
// ["font","bold 24px \"Microsoft YaHei\", Arial",700,24],["fillText","0",151,99]].
std::string drawingToJson(const Drawing& drawing);

}  // namespace corvana
