// The sample files: their names, their tables and how each is saved.
#include "samples/sample_files.h"

#include <array>
#include <string_view>

#include "intake/gb18030_encoder.h"
#include "output/csv_writer.h"
#include "samples/sample_call_lists.h"
#include "samples/sample_staff.h"
#include "samples/sample_support.h"
#include "samples/sample_weekly_lists.h"

namespace corvana {

namespace {

constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// Named after the slot each belongs to, numbered in slot order.
constexpr std::string_view ROSTER_FILE = "01-满意度回访班表.csv";
constexpr std::array<std::string_view, 5> DAILY_LIST_FILES = {
    "02-交付T+7回访清单.csv", "03-售后T+7回访清单.csv", "04-随手评低分明细.csv", "05-LFP电池专项回访清单.csv",
    "06-故障维修回访清单.csv"};
constexpr std::string_view DELIVERY_STATS_FILE = "周报-交付-数据统计表.csv";
constexpr std::string_view DELIVERY_LIST_FILE = "周报-交付-T+7回访清单.csv";
constexpr std::string_view AFTER_SALES_STATS_FILE = "周报-售后-数据统计表.csv";
constexpr std::string_view AFTER_SALES_LIST_FILE = "周报-售后-T+7回访清单.csv";

// CR LF after every line, the last one included, as a spreadsheet saves.
std::string csvText(const sample::Table& table) {
    std::string text;
    for (const auto& row : table) text += csvLine(row) + "\r\n";
    return text;
}

SampleFile utf8File(std::string_view name, const sample::Table& table) {
    return {std::string(name), std::string(UTF8_BYTE_ORDER_MARK) + csvText(table)};
}

SampleFile gb18030File(std::string_view name, const sample::Table& table) {
    return {std::string(name), encodeGb18030(csvText(table))};
}

}  // namespace

std::vector<SampleFile> makeSampleFiles(Date today) {
    std::vector<SampleFile> files;
    files.push_back(gb18030File(ROSTER_FILE, sample::rosterTable(today)));
    for (std::size_t i = 0; i < DAILY_LIST_FILES.size(); ++i) {
        files.push_back(utf8File(DAILY_LIST_FILES[i], sample::dailyCallList(i, today)));
    }
    const sample::WeeklyTables delivery = sample::deliveryWeeklyTables(today);
    files.push_back(utf8File(DELIVERY_STATS_FILE, delivery.stats));
    files.push_back(utf8File(DELIVERY_LIST_FILE, delivery.details));
    const sample::WeeklyTables afterSales = sample::afterSalesWeeklyTables(today);
    files.push_back(utf8File(AFTER_SALES_STATS_FILE, afterSales.stats));
    files.push_back(utf8File(AFTER_SALES_LIST_FILE, afterSales.details));
    return files;
}

}  // namespace corvana
