#pragma once
// The weekly figures: the proposed week, the model-name suggestions, and the
// delivery and after-sales weekly computations. Pure functions of the
// tables; rows are referred to by their index in the table.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "intake/csv_table.h"
#include "intake/source_headers.h"
#include "reports/weekly/collator.h"
#include "reports/weekly/weekly_report.h"

namespace corvana {

inline constexpr std::string_view BAD_RANGE_MESSAGE = "请选择正确的开始和结束日期";
inline constexpr std::string_view MISSING_MODEL_MESSAGE = "请输入车型名称，例如 RQ6";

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

DetailRow toDeliveryDetailRow(const CsvTable& details, std::size_t row);

// Throws UserError with BAD_RANGE_MESSAGE or MISSING_MODEL_MESSAGE.
WeeklyReport computeDeliveryWeekly(const CsvTable& stats, const CsvTable& details,
                                   std::string_view startText, std::string_view endText,
                                   std::string_view modelText);

// The after-sales figures over a chosen set of statistics rows and call-list
// rows (indices into the two tables).
struct AfterSalesFigures {
    WeeklyFigures figures;                   // counts as many complaints and feedback as the lists hold
    std::vector<std::size_t> complaintRows;  // in the order of the rows given
    std::vector<std::size_t> feedbackRows;   // in the order of the rows given
};

AfterSalesFigures computeAfterSalesFigures(const CsvTable& stats, const std::vector<std::size_t>& statsRows,
                                           const CsvTable& details,
                                           const std::vector<std::size_t>& detailRows);

DetailRow toAfterSalesDetailRow(const CsvTable& details, std::size_t row);

// Throws UserError with BAD_RANGE_MESSAGE.
WeeklyReport computeAfterSalesWeekly(const CsvTable& stats, const CsvTable& details,
                                     std::string_view startText, std::string_view endText);

}  // namespace corvana
