#pragma once
// The benchmarks' inputs: the sample files (samples/sample_files.h) of one
// fixed day, with many rows in every call list and a larger staff, as users
// load them: the roster in gb18030, the other files in UTF-8 with a
// byte-order mark, about one row in twenty of every call list holding a cell
// in quotes. The benchmarks write them under the names given here, by which
// the benchmarks in Node read them.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace corvana::bench {

// The day of the files: the date of the daily report, and the last day of
// the weekly reports' week, as the workbench proposes it. A Monday in the
// middle of the month, so that the month to date (from the 8th) holds a week.
inline constexpr std::string_view DAILY_REPORT_DATE = "2025-12-15";
inline constexpr std::string_view WEEKLY_START = "2025-12-09";
inline constexpr std::string_view WEEKLY_END = "2025-12-15";
inline constexpr std::string_view WEEKLY_MODEL = "RQ6";
inline constexpr std::size_t STAFF = 60;

struct DailyFiles {
    std::string roster;
    std::array<std::string, 5> lines;  // 交付, 售后, 随手评低分, LFP电池专项回收, 故障维修
};

inline constexpr std::string_view DAILY_ROSTER_FILE = "daily_roster.csv";
inline constexpr std::array<std::string_view, 5> DAILY_LINE_FILES = {
    "daily_delivery.csv", "daily_after_sales.csv", "daily_low_score.csv", "daily_lfp.csv", "daily_fault_repair.csv"};

struct WeeklyFiles {
    std::string stats;
    std::string details;
};

struct BenchInputs {
    DailyFiles daily;
    WeeklyFiles delivery;
    WeeklyFiles afterSales;
};

// Every call list of `callListRows` rows.
BenchInputs makeBenchInputs(std::size_t callListRows);

}  // namespace corvana::bench
