#pragma once
// The titles and range labels that the daily and weekly reports print.
#include <string>
#include <string_view>

#include "intake/dates.h"

namespace corvana {

// "11/3-11/9": month/day of both ends, without leading zeros.
std::string shortRangeLabel(Date first, Date last);
// "2025-11/3-2025-11/9": the same with the years.
std::string fullRangeLabel(Date first, Date last);
// "2025/11/3" for a date text; "日报" when the text names no date.
std::string dailyReportTitle(std::string_view dateText);

}  // namespace corvana
