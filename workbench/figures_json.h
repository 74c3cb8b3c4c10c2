#pragma once
// The figures of the daily and weekly reports as JSON text, the shape that
// `corvana-report daily|weekly --json` prints (and that the differential tests
// and the reports benchmark read). Every record's fields appear under their
// own names and in the record's order. Compact, on one line; bytes that are
// not UTF-8 (which only arguments can carry) come out as U+FFFD.
#include <string>
#include <vector>

#include "reports/daily/daily_report.h"
#include "reports/weekly/weekly_report.h"

namespace corvana {

// The daily figures: {attendance, rosterNames, lines, dayTotal, mtdTotal,
// dayAverage, mtdAverage}. A line (in DAILY_LINES order) is {label, date,
// mtdStartDate, mtdEndDate, daily, mtd, people: [{name, outbound, connected,
// connectionRate}, ...]}, its figures {outbound, connected, connectionRate}.
std::string dailyFiguresJson(const DailyReport& report, const std::vector<std::string>& rosterNames);

// Every field of a weekly report. Amounts read from the statistics table are
// whole numbers when they are whole, else their shortest form; averageScore is
// null when there is none; issueCount and cumulative appear only when the
// report has them (the after-sales report).
std::string weeklyReportJson(const WeeklyReport& report);

}  // namespace corvana
