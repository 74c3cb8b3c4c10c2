#pragma once
// The weekly report document (an `article` of class feishu-report), and the
// dashboard shown above the preview on screen.
#include <string>
#include <string_view>
#include <vector>

#include "reports/weekly/weekly_report.h"

namespace corvana {

// The report element with its summary table, complaint and feedback tables
// and the two charts as images.
struct WeeklyReportDocument {
    const WeeklyReport& report;
    std::string_view barChart;  // PNG data URI; empty leaves the image out
    std::string_view pieChart;  // PNG data URI; empty leaves the image out
    std::string html() const;
};

struct DashboardCard {
    std::string label;
    std::string figure;  // grouped by thousands with commas
    std::string note;
    bool alert = false;  // the warning look (complaints present)
};

// The four cards of the dashboard: outbound and connected calls, the 4-5
// scores (delivery) or the feedback (after-sales), and the complaints.
struct WeeklyDashboard {
    std::vector<DashboardCard> cards;
    static WeeklyDashboard of(const WeeklyReport& report);
};

}  // namespace corvana
