// The sample files: their names, their tables and how each is saved.
#include "samples/sample_files.h"

#include <array>
#include <string_view>
#include <utility>

#include "intake/gb18030_encoder.h"
#include "samples/sample_call_lists.h"
#include "samples/sample_opinions.h"
#include "samples/sample_staff.h"
#include "samples/sample_support.h"
#include "samples/sample_weekly_lists.h"

namespace corvana {

namespace {

// U+FEFF encoded in UTF-8, put in front of every file except the gb18030 roster.
constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// Named after the slot each belongs to, numbered in slot order.
constexpr std::string_view ROSTER_FILE = "01-满意度回访班表.csv";
// A name's index is also the `lineIndex` given to dailyCallListCsv, so this order must stay that
// of DAILY_LINES.
constexpr std::array<std::string_view, 5> DAILY_LIST_FILES = {
    "02-交付T+7回访清单.csv", "03-售后T+7回访清单.csv", "04-随手评低分明细.csv", "05-LFP电池专项回访清单.csv",
    "06-故障维修回访清单.csv"};
constexpr std::string_view DELIVERY_STATS_FILE = "周报-交付-数据统计表.csv";
constexpr std::string_view DELIVERY_LIST_FILE = "周报-交付-T+7回访清单.csv";
constexpr std::string_view AFTER_SALES_STATS_FILE = "周报-售后-数据统计表.csv";
constexpr std::string_view AFTER_SALES_LIST_FILE = "周报-售后-T+7回访清单.csv";
constexpr std::string_view OPINIONS_FILE = "开放意见-售后回访Q9.csv";

// Takes the text by value so that a moved-in table is prefixed and handed on without a second
// copy; `csv` must not start with a mark already, or the file would carry two.
SampleFile utf8File(std::string_view name, std::string csv) {
    csv.insert(0, UTF8_BYTE_ORDER_MARK);
    return {std::string(name), std::move(csv)};
}

SampleFile gb18030File(std::string_view name, const std::string& csv) {
    return {std::string(name), encodeGb18030(csv)};
}

}  // namespace

// Callers find files by position (0 the roster, 1 to 5 the daily lists, 6 to 9 the weekly pairs,
// 10 the opinions), so the order of the push_backs matters.
std::vector<SampleFile> makeSampleFiles(Date today, SampleSize size) {
    // One staff serves the roster and the daily lists, so both draw on the same shifts; a size of
    // 60 gives the twenty named members and 40 generated ones.
    const sample::Staff staff(size.staff);
    std::vector<SampleFile> files;
    files.push_back(gb18030File(ROSTER_FILE, staff.rosterCsv(today)));
    for (std::size_t i = 0; i < DAILY_LIST_FILES.size(); ++i) {
        files.push_back(utf8File(DAILY_LIST_FILES[i], sample::dailyCallListCsv(i, today, size.callListRows, staff)));
    }
    // One call yields both weekly tables, and each is then moved out once.
    sample::WeeklyCsv delivery = sample::deliveryWeeklyCsv(today, size.callListRows);
    files.push_back(utf8File(DELIVERY_STATS_FILE, std::move(delivery.stats)));
    files.push_back(utf8File(DELIVERY_LIST_FILE, std::move(delivery.details)));
    sample::WeeklyCsv afterSales = sample::afterSalesWeeklyCsv(today, size.callListRows);
    files.push_back(utf8File(AFTER_SALES_STATS_FILE, std::move(afterSales.stats)));
    files.push_back(utf8File(AFTER_SALES_LIST_FILE, std::move(afterSales.details)));
    files.push_back(utf8File(OPINIONS_FILE, sample::opinionCsv(today, size.opinionRecords)));
    return files;
}

}  // namespace corvana
