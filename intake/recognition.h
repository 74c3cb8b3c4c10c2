#pragma once
// Which source a table is: the recognition rules of the upload slots, and
// the contact results of the call attempts. Rules look at headers only; the
// headers themselves are named in source_headers.h.
#include <array>
#include <string_view>
#include <vector>

#include "intake/csv_table.h"
#include "intake/source_headers.h"

namespace corvana {

// The results of a call attempt that count it as an outbound call; the first
// one is a successful follow-up.
inline constexpr std::array<std::string_view, 4> CONTACT_RESULTS{
    "接通并成功回访", "接通但拒绝回访", "未接通/通话中/拒接", "空号"};

// The index in CONTACT_RESULTS of the result that a cell names (white space
// ignored), or -1 when it names none.
int contactResultIndex(std::string_view cell);

// The first alternative that is one of the table's headers; empty when none is.
std::string_view findHeader(const CsvTable& table, const std::vector<std::string_view>& alternatives);

bool isRosterTable(const CsvTable& table);

enum class WeeklyTableKind { stats, details };

// Each returns normally (the table is `details`) or throws UserError.
void checkDailyDelivery(const CsvTable& table);
void checkDailyAfterSales(const CsvTable& table);
void checkDailyLowScore(const CsvTable& table);
void checkDailyLfp(const CsvTable& table);
void checkDailyFaultRepair(const CsvTable& table);
WeeklyTableKind recognizeWeeklyTable(const CsvTable& table);
void checkAfterSalesCallList(const CsvTable& table);

// Slot messages raised by the workbench around the rules above.
inline constexpr std::string_view ROSTER_SLOT_MESSAGE = "这里需要上传包含姓名和日期列的班表CSV";
inline constexpr std::string_view STATS_SLOT_MESSAGE = "这里需要上传数据统计CSV";
inline constexpr std::string_view DETAILS_SLOT_MESSAGE = "这里需要上传回访清单CSV";

}  // namespace corvana
