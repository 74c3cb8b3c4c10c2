/*
 * Checks both range labels and the daily title, including its fallback for text without a date.
 */
#include <gtest/gtest.h>

#include "reports/report_titles.h"

namespace corvana {
namespace {

TEST(ReportTitles, LabelsAndTitles) {
    // Dereferenced without a check, so these literals must stay valid dates.
    const Date a = *parseCellDate("2025-11-03");
    const Date b = *parseCellDate("2025-11-09");
    EXPECT_EQ(shortRangeLabel(a, b), "11/3-11/9");
    EXPECT_EQ(fullRangeLabel(a, b), "2025-11/3-2025-11/9");
    EXPECT_EQ(dailyReportTitle("2025-11-03"), "2025/11/3");
    EXPECT_EQ(dailyReportTitle("2025-01-15"), "2025/1/15");
    EXPECT_EQ(dailyReportTitle("not a date"), "日报");
    EXPECT_EQ(dailyReportTitle(""), "日报");
}

}  // namespace
}  // namespace corvana
