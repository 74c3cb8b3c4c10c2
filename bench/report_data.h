#pragma once
// Realistic inputs of the daily and weekly reports for the benchmarks, as
// UTF-8 CSV files (the call lists with a byte-order mark, as the exports
// carry one). Deterministic for a given seed.
//
// Daily: a roster of 60 staff with a column for every day of December 2025,
// and the five call lists, each with the attempt columns of its line, spread
// over 40 days (10 November to 19 December 2025). The calls are made by the
// staff and, now and then, by agents who are not on the roster or by nobody.
//
// Weekly: per kind, a call list whose visits are spread over 40 days (21 May
// to 29 June 2025) and a statistics table of one row per day for 400 days,
// ending on 29 June 2025.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvana::bench {

// The report date of the daily benchmark: a Monday in the middle of the
// month, so that the month to date (from 8 December) holds a week of calls.
inline constexpr std::string_view DAILY_REPORT_DATE = "2025-12-15";
inline constexpr std::size_t DAILY_STAFF = 60;

struct DailyFiles {
    std::string roster;
    std::array<std::string, 5> lines;  // 交付, 售后, 随手评低分, LFP电池专项回收, 故障维修
};

// File names under which the benchmark writes them, in the same order.
inline constexpr std::string_view DAILY_ROSTER_FILE = "daily_roster.csv";
inline constexpr std::array<std::string_view, 5> DAILY_LINE_FILES = {
    "daily_delivery.csv", "daily_after_sales.csv", "daily_low_score.csv", "daily_lfp.csv", "daily_fault_repair.csv"};

DailyFiles makeDailyFiles(std::size_t rowsPerLine, std::uint64_t seed);

enum class WeeklyDataKind { delivery, afterSales };

struct WeeklyFiles {
    std::string stats;
    std::string details;
};

// The week of the weekly benchmark: the last seven days of the call list.
inline constexpr std::string_view WEEKLY_START = "2025-06-23";
inline constexpr std::string_view WEEKLY_END = "2025-06-29";
inline constexpr std::string_view WEEKLY_MODEL = "RQ6";

WeeklyFiles makeWeeklyFiles(WeeklyDataKind kind, std::size_t rows, std::size_t statsRows, std::uint64_t seed);

}  // namespace corvana::bench
