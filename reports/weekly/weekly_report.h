#pragma once
// The figures of one weekly report, shared by the delivery and after-sales
// computations, the weekly document and the charts.
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvana {

// Counters for the score texts "1".."5"; index 0 is "1".
struct ScoreCounts {
    std::array<long long, 5> counts{};
    long long& operator[](int score) { return counts[static_cast<std::size_t>(score - 1)]; }
    long long operator[](int score) const { return counts[static_cast<std::size_t>(score - 1)]; }
    long long total() const { return counts[0] + counts[1] + counts[2] + counts[3] + counts[4]; }
    friend bool operator==(const ScoreCounts&, const ScoreCounts&) = default;
};

struct DetailRow {
    std::string center;
    std::string storeCode;
    std::string region;
    std::string district;
    std::string orderNo;
    std::string vin;
    std::string score;
    std::string feedback;
    std::string category;
    std::string ticketNo;
    std::string visitDate;
    std::string tag;
    friend bool operator==(const DetailRow&, const DetailRow&) = default;
};

// The ten figures of a period, as the summary table has a row of them: the
// week, and for the after-sales report also everything up to the week's end.
// Outbound and connected calls come from the statistics table, the rest from
// the call list; every rate but connectionRate is over the connected calls.
struct WeeklyFigures {
    double outbound = 0;
    double connected = 0;
    double connectionRate = 0;  // whole-number percentage
    ScoreCounts scoreCounts;
    long long feedbackCount = 0;
    double feedbackRate = 0;  // whole-number percentage
    long long complaintCount = 0;
    double complaintRate = 0;  // whole-number percentage
    double positiveRate = 0;  // whole-number percentage, scores 4 and 5
    double lowRate = 0;  // whole-number percentage, scores 1 to 3
};

enum class WeeklyKind { delivery, afterSales };
const char* weeklyKindName(WeeklyKind kind);  // "delivery" / "afterSales"

struct WeeklyReport {
    WeeklyKind kind = WeeklyKind::delivery;
    std::string title;
    std::string rangeLabel;
    std::string startDate;
    std::string endDate;
    std::string model;
    WeeklyFigures week;
    long long positiveCount = 0;  // scores 4 and 5 in the week
    long long lowCount = 0;       // scores 1 to 3 in the week
    std::vector<DetailRow> complaints;
    std::vector<DetailRow> feedbackRows;
    // Always begins with the seven FEEDBACK_CATEGORIES in order; other
    // category texts follow in order of first appearance.
    std::vector<std::pair<std::string, long long>> feedbackCategories;
    long long dueCustomers = 0;
    long long calledCustomers = 0;
    double callRate = 0;  // whole-number percentage
    long long successfulCustomers = 0;
    double successRate = 0;  // whole-number percentage
    std::optional<double> averageScore;
    double satisfactionRate = 0;  // whole-number percentage
    ScoreCounts modelScoreCounts;
    std::optional<long long> issueCount;      // after-sales only
    std::optional<WeeklyFigures> cumulative;  // after-sales only
};

// averageScore with exactly one decimal, from the integer sums of
// modelScoreCounts (halves up: 4.25 gives "4.3", 4 gives "4.0"); empty
// text when there is no score.
std::string formatAverageScore(const WeeklyReport& report);

}  // namespace corvana
