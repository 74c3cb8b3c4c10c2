#pragma once
// What every table of the sample files draws on: the table as CSV text, the
// random numbers (a stream of their own for every table and day), how many
// rows fall on a day, the cell formats of the exports, and the stores and
// service centres.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "intake/dates.h"

namespace corvana::sample {

// A table written as a spreadsheet saves it, a line at a time: the header
// line first, a cell quoted only when it must be, CR LF after every line.
class CsvText {
public:
    explicit CsvText(const std::vector<std::string>& headers) { addRow(headers); }
    void addRow(const std::vector<std::string>& cells);
    std::string take() { return std::move(text_); }

private:
    std::string text_;
};

// Every call list and statistics table covers the last five weeks, today included.
inline constexpr long long DAYS = 35;

// splitmix64; ranges are formed by remainders, so every build gives the same numbers.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }  // both included
    bool chance(int percent) { return below(100) < percent; }
    template <class List>
    const auto& pick(const List& list) {
        return list[static_cast<std::size_t>(below(static_cast<int>(std::size(list))))];
    }

private:
    std::uint64_t state_;
};

enum class Stream : std::uint64_t {
    shifts = 1,       // one per staff member
    dailyLines = 16,  // + the line's index in DAILY_LINES
    deliveryVisits = 32,
    afterSalesVisits,
    deliveryStats,
    afterSalesStats,
    opinions,
};

// The stream of a table (and a part of it) on one day: a day's rows do not
// depend on the days around it.
Rng rngFor(Stream stream, Date day, std::uint64_t part = 0);

long long floorMod(long long a, long long n);

// How many rows of a list fall on the day `dayIndex` of the DAYS days (0 the
// first): the sample's own few, between `low` and `high` (drawn from rng),
// when `rows` is 0; else `rows` spread evenly over the days, and `low` at
// least.
int rowsOfDay(Rng& rng, std::size_t rows, long long dayIndex, int low, int high);

// 2025-11-03 14:05:09, as the ticketing system exports a time.
std::string timestamp(Date day, int minuteOfDay, int second);
// A prefix, the day and a serial number of `width` digits: JF20251103007.
std::string recordNumber(std::string_view prefix, Date day, int serial, int width);
// A vehicle identification number: 17 characters.
std::string vehicleNumber(Rng& rng);

// The models, each listed as often as its share of the deliveries.
inline constexpr std::array<std::string_view, 10> MODELS = {
    "RQ6", "RQ6", "RQ6", "RQ6 Pro", "RQ6 Pro", "RQ3", "RQ3", "RQ5", "RQ5", "RQ9 增程版"};

struct Place {
    std::string_view code;
    std::string_view name;
    std::string_view region;
    std::string_view district;
};

inline constexpr std::array<Place, 12> DELIVERY_STORES = {{
    {"SH0101", "上海浦东交付中心", "华东大区", "上海FMC"},
    {"SH0102", "上海虹桥交付中心", "华东大区", "上海FMC"},
    {"HZ0201", "杭州滨江交付中心", "华东大区", "浙江FMC"},
    {"NJ0301", "南京江宁交付中心", "华东大区", "苏皖FMC"},
    {"BJ0401", "北京亦庄交付中心", "华北大区", "京津FMC"},
    {"TJ0402", "天津西青交付中心", "华北大区", "京津FMC"},
    {"GZ0501", "广州番禺交付中心", "华南大区", "广东FMC"},
    {"SZ0502", "深圳南山交付中心", "华南大区", "广东FMC"},
    {"CD0601", "成都高新交付中心", "西南大区", "川渝FMC"},
    {"CQ0602", "重庆两江交付中心", "西南大区", "川渝FMC"},
    {"WH0701", "武汉光谷交付中心", "华中大区", "湖北FMC"},
    {"XA0801", "西安曲江交付中心", "西北大区", "陕甘FMC"},
}};

inline constexpr std::array<Place, 10> SERVICE_CENTRES = {{
    {"S31001", "上海闵行服务中心", "华东大区", "上海FMC"},
    {"S31002", "上海嘉定服务中心", "华东大区", "上海FMC"},
    {"S33001", "杭州萧山服务中心", "华东大区", "浙江FMC"},
    {"S32001", "苏州园区服务中心", "华东大区", "苏皖FMC"},
    {"S11001", "北京朝阳服务中心", "华北大区", "京津FMC"},
    {"S44001", "广州白云服务中心", "华南大区", "广东FMC"},
    {"S44002", "深圳宝安服务中心", "华南大区", "广东FMC"},
    {"S51001", "成都武侯服务中心", "西南大区", "川渝FMC"},
    {"S42001", "武汉汉阳服务中心", "华中大区", "湖北FMC"},
    {"S61001", "西安高新服务中心", "西北大区", "陕甘FMC"},
}};

}  // namespace corvana::sample
