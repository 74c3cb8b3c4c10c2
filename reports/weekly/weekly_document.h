#pragma once
// The weekly report document (an `article` of class feishu-report), its two
// tables, and the dashboard snapshot shown above the preview on screen.
#include <string>
#include <string_view>
#include <vector>

#include "reports/weekly/weekly_report.h"

namespace corvana {

// Column titles of the summary table (15) and of the detail tables.
extern const std::vector<std::string_view> SUMMARY_TABLE_HEADERS;
extern const std::vector<std::string_view> DELIVERY_DETAIL_TABLE_HEADERS;     // 12
extern const std::vector<std::string_view> AFTER_SALES_DETAIL_TABLE_HEADERS;  // 11
extern const std::vector<std::string_view> DETAIL_COLUMN_CLASSES;             // 12

struct WeeklySummaryTable {
    const WeeklyReport& report;
    std::string html() const;
};

struct DetailTable {
    const std::vector<DetailRow>& rows;
    bool feedback = false;
    bool afterSales = false;
    std::string html() const;
};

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

struct WeeklyDashboard {
    std::vector<DashboardCard> cards;
    static WeeklyDashboard of(const WeeklyReport& report);
};

}  // namespace corvana
