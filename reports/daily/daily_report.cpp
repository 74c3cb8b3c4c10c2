/*
 * Adds up the lines' day and month-to-date figures, then divides each sum by its own head count.
 */
#include "reports/daily/daily_report.h"

#include <vector>

namespace corvana {

DailyTotals computeDailyTotals(const DailyReport& report) {
    std::vector<CallStats> daily, mtd;
    for (const DailyLineReport& line : report.lines) {
        daily.push_back(line.daily);
        mtd.push_back(line.mtd);
    }
    DailyTotals t;
    t.dayTotal = sumCallStats(daily);
    t.mtdTotal = sumCallStats(mtd);
    // The day uses people on shift, the month the whole roster: 24 and 15 over 2 people give 12
    // and 8.
    t.dayAverage = perCapitaStats(t.dayTotal, report.attendance.count);
    t.mtdAverage = perCapitaStats(t.mtdTotal, report.rosterPeopleCount);
    return t;
}

}  // namespace corvana
