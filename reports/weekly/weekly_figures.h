#pragma once
// The weekly figures: the proposed week, the model-name suggestions, and the
// delivery and after-sales weekly computations. Pure functions of the tables.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "intake/csv_table.h"
#include "intake/source_headers.h"
#include "intake/collator.h"
#include "reports/weekly/weekly_report.h"

namespace corvana {

// The new model that the delivery report follows unless the user names
// another: the model field starts with it, a call list that knows it brings
// it back, and the message for a blank model gives it as the example.
inline constexpr std::string_view PROPOSED_MODEL_NAME = "RQ6";

// The seven days ending on the latest day that both tables cover: the
// latest statistics day with calls and the latest readable visit date of
// the call list. Start and end as YYYY-MM-DD; none when either table has
// no such day.
std::optional<std::pair<std::string, std::string>> proposeWeeklyRange(
    const CsvTable& stats, const CsvTable& details,
    std::string_view visitDateHeader = DELIVERY_VISIT_DATE_HEADER);

// The distinct "车型" texts of a call list (white-space runs collapsed to
// one space, trimmed, empty ones dropped), sorted stably by the collator.
std::vector<std::string> listModelNames(const CsvTable& details, const Collator& collator);

// The delivery report of the days from start to end (both included) and the
// new model's customers. Throws UserError "请选择正确的开始和结束日期" for
// unreadable dates or an end before the start, then "请输入车型名称，例如 " and
// the proposed model's name for a blank model name.
WeeklyReport computeDeliveryWeekly(const CsvTable& stats, const CsvTable& details,
                                   std::string_view startText, std::string_view endText,
                                   std::string_view modelText);

// The after-sales report of the days from start to end (both included), with
// the cumulative figures of everything up to the end. Throws UserError
// "请选择正确的开始和结束日期" for unreadable dates or an end before the start.
WeeklyReport computeAfterSalesWeekly(const CsvTable& stats, const CsvTable& details,
                                     std::string_view startText, std::string_view endText);

}  // namespace corvana
