#pragma once
// The figures of one daily report: who is on shift on the date, the five
// business lines' figures, and the sums and per-head averages printed under
// them.
#include <array>
#include <string>

#include "reports/daily/call_stats.h"
#include "reports/daily/roster.h"

namespace corvana {

struct DailyReport {
    std::string date;                      // YYYY-MM-DD, as selected
    Attendance attendance;                 // of date
    std::array<DailyLineReport, 5> lines;  // in DAILY_LINES order
    long long rosterPeopleCount = 0;       // names in rosterNames of the roster
};

// The sums and per-head averages that the report prints.
struct DailyTotals {
    CallStats dayTotal;    // the five lines' daily figures summed
    CallStats mtdTotal;    // the five lines' month-to-date figures summed
    CallStats dayAverage;  // dayTotal per person on shift
    CallStats mtdAverage;  // mtdTotal per person on the roster
};
DailyTotals computeDailyTotals(const DailyReport& report);

}  // namespace corvana
