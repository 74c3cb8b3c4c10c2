#pragma once
// The daily report element: the figures of the five business lines for one
// date, followed by the blank template sections that the staff fill in after
// pasting the report into Feishu.
#include <string>

#include "reports/daily/daily_report.h"

namespace corvana {

// The report element: an <article class="feishu-report daily-report"> as the
// preview shows it and as the exported document embeds it.
std::string renderDailyReport(const DailyReport& report);

}  // namespace corvana
