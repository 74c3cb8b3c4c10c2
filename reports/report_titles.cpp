/*
 * Builds date labels from plain numbers, so months and days never get leading zeros.
 */
#include "reports/report_titles.h"

#include <optional>
#include <string>

#include "intake/dates.h"

namespace corvana {

std::string shortRangeLabel(Date first, Date last) {
    return std::to_string(first.month()) + "/" + std::to_string(first.day()) + "-" +
           std::to_string(last.month()) + "/" + std::to_string(last.day());
}

// The year is joined with a hyphen and the day with a slash, as in "2025-11/3".
std::string fullRangeLabel(Date first, Date last) {
    return std::to_string(first.year()) + "-" + std::to_string(first.month()) + "/" +
           std::to_string(first.day()) + "-" + std::to_string(last.year()) + "-" +
           std::to_string(last.month()) + "/" + std::to_string(last.day());
}

std::string dailyReportTitle(std::string_view dateText) {
    const auto d = parseCellDate(dateText);
    // Text that names no date, including empty text, gets the general title instead of an error.
    if (!d) return "日报";
    return std::to_string(d->year()) + "/" + std::to_string(d->month()) + "/" + std::to_string(d->day());
}

}  // namespace corvana
