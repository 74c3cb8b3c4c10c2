/*
 * Turns a weekly report's kind and average score into text, without touching the report.
 */
#include "reports/weekly/weekly_report.h"

namespace corvana {

const char* weeklyKindName(WeeklyKind kind) {
    return kind == WeeklyKind::afterSales ? "afterSales" : "delivery";
}

std::string formatAverageScore(const WeeklyReport& report) {
    const ScoreCounts& s = report.modelScoreCounts;
    const long long n = s.total();
    // averageScore only gates the output, its value is never printed; n above zero also protects
    // the division below.
    if (!report.averageScore || n <= 0) return {};
    const long long weighted = s[1] + 2 * s[2] + 3 * s[3] + 4 * s[4] + 5 * s[5];
    // Tenths, rounded half up, in integers: floor(10 * weighted / n + 1/2).
    const long long tenths = (20 * weighted + n) / (2 * n);
    // Scores 4, 4, 4, 5 give weighted 17, n 4, tenths 344 / 8 = 43, so "4.3".
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

}  // namespace corvana
