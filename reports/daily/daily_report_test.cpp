#include "reports/daily/daily_report.h"

#include <gtest/gtest.h>

namespace corvana {
namespace {

// The five lines' day and month-to-date figures, two people on shift and
// three on the roster.
DailyReport reportWith(long long onShift, long long onRoster) {
    DailyReport r;
    r.date = "2025-11-03";
    r.attendance.count = onShift;
    r.rosterPeopleCount = onRoster;
    const std::array<std::pair<CallStats, CallStats>, 5> figures = {{
        {{10, 6, 60}, {100, 70, 70}},
        {{8, 5, 63}, {80, 50, 63}},
        {{4, 1, 25}, {30, 9, 30}},
        {{2, 3, 150}, {20, 12, 60}},
        {{0, 0, 0}, {5, 1, 20}},
    }};
    for (std::size_t i = 0; i < figures.size(); ++i) {
        r.lines[i].daily = figures[i].first;
        r.lines[i].mtd = figures[i].second;
    }
    return r;
}

TEST(DailyTotals, SumTheLinesAndAverageOverTheirHeadCounts) {
    const DailyTotals t = computeDailyTotals(reportWith(2, 3));
    EXPECT_EQ(t.dayTotal, (CallStats{24, 15, 63}));
    EXPECT_EQ(t.mtdTotal, (CallStats{235, 142, 60}));
    EXPECT_EQ(t.dayAverage, (CallStats{12, 8, 63}));   // over 2 on shift
    EXPECT_EQ(t.mtdAverage, (CallStats{78, 47, 60}));  // over 3 on the roster
}

TEST(DailyTotals, NobodyToAverageOverGivesZerosWithTheTotalsRate) {
    const DailyTotals t = computeDailyTotals(reportWith(0, 0));
    EXPECT_EQ(t.dayAverage, (CallStats{0, 0, 63}));
    EXPECT_EQ(t.mtdAverage, (CallStats{0, 0, 60}));
}

}  // namespace
}  // namespace corvana
