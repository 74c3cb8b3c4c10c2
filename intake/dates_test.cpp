#include <gtest/gtest.h>

#include "intake/dates.h"

namespace corvana {
namespace {

std::string iso(std::string_view cell) {
    const auto d = parseCellDate(cell);
    return d ? formatIsoDate(*d) : "none";
}

TEST(ParseCellDate, ReadsAndCarries) {
    const std::pair<const char*, const char*> cases[] = {
        {"2025-11-03", "2025-11-03"},
        {"2025-11-3", "2025-11-03"},
        {"2025/11/3", "2025-11-03"},
        {"2025年11月3日", "2025-11-03"},
        {"2025年11月3日上午", "2025-11-03"},
        {"2025-11-03 14:20:05", "2025-11-03"},
        {"  2025/6/8 23:59 ", "2025-06-08"},
        {"2025-02-30", "2025-03-02"},
        {"2024-02-30", "2024-03-01"},
        {"2025-13-01", "2026-01-01"},
        {"2025-00-10", "2024-12-10"},
        {"2025-03-00", "2025-02-28"},
        {"2025-11-345", "2025-12-04"},
        {"2025年11月", "none"},
        {"11/03/2025", "none"},
        {"2025.11.03", "none"},
        {"20251103", "none"},
        {"45964", "none"},
        {"\xEF\xBC\x92\xEF\xBC\x90\xEF\xBC\x92\xEF\xBC\x95-11-03", "none"},  // full-width digits
        {"", "none"},
        {" \xE3\x80\x80 ", "none"},
    };
    for (const auto& [cell, want] : cases) EXPECT_EQ(iso(cell), want) << cell;
}

TEST(Dates, AddDaysAndWindows) {
    const Date jan31 = *parseCellDate("2025-01-31");
    EXPECT_EQ(formatIsoDate(addDays(jan31, 1)), "2025-02-01");
    EXPECT_EQ(formatIsoDate(addDays(*parseCellDate("2024-03-01"), -1)), "2024-02-29");
    EXPECT_EQ(formatIsoDate(addDays(*parseCellDate("2025-12-31"), 1)), "2026-01-01");
    const Date start = *parseCellDate("2025-11-03");
    const Date end = *parseCellDate("2025-11-10");
    EXPECT_TRUE(inRange("2025-11-09 23:59:59", start, end));
    EXPECT_FALSE(inRange("2025-11-10 00:00:00", start, end));
    EXPECT_TRUE(inRange("2025-11-03", start, end));
    EXPECT_FALSE(inRange("2025-11-02", start, end));
    EXPECT_FALSE(inRange("无", start, end));
}

TEST(Dates, PercentOfDividesFirst) {
    struct Case { double part, whole; long long want; };
    const Case cases[] = {
        {1, 8, 13}, {7, 40, 18}, {23, 40, 57}, {29, 200, 14}, {57, 200, 28},
        {12, 10, 120}, {5, 2, 250}, {0, 5, 0}, {3, 0, 0}, {3, -1, 0}, {-1, 8, -12},
    };
    for (const auto& c : cases) EXPECT_EQ(percentOf(c.part, c.whole), c.want) << c.part << "/" << c.whole;
    // Shares of huge or tiny statistics counts stay whole numbers beyond every
    // integer type instead of wrapping round.
    EXPECT_DOUBLE_EQ(percentOf(1e20, 1.3), 7.692307692307692e21);
    EXPECT_DOUBLE_EQ(percentOf(1, 1e-300), 1e302);
    EXPECT_EQ(formatNumber(percentOf(1e20, 1.3)), "7.692307692307692e+21");
    EXPECT_EQ(roundHalfUp(12.5), 13);
    EXPECT_EQ(roundHalfUp(-12.5), -12);
    EXPECT_EQ(roundHalfUp(0.49999999999999994), 0);
}

TEST(Dates, ToCount) {
    const std::pair<const char*, double> cases[] = {
        {"1,234", 1234}, {"85%", 85}, {"12.5", 12.5}, {"-3", -3}, {"12%%", 0},
        {"1\xEF\xBC\x8C" "234", 0}, {"暂无", 0}, {"", 0}, {"  ", 0}, {".5", 0.5}, {"5.", 5},
        {".", 0}, {"1e3", 1000}, {"1e999", 0}, {"0x10", 0}, {"+7", 7}, {"1 2", 0}, {"Infinity", 0},
    };
    for (const auto& [cell, want] : cases) EXPECT_DOUBLE_EQ(toCount(cell), want) << cell;
}

TEST(Dates, PlainOrderNumber) {
    const std::pair<const char*, const char*> cases[] = {
        {"1.23456789012E+11", "123456789012"}, {"6.2E+15", "6200000000000000"},
        {"1.2345E2", "1.2345E2"}, {"1E16", "1E16"}, {" 123 ", "123"}, {"-1.5e3", "-1500"},
        {"-0e0", "0"}, {"SO2025-1", "SO2025-1"}, {"1.e5", "1.e5"}, {"", ""},
    };
    for (const auto& [cell, want] : cases) EXPECT_EQ(plainOrderNumber(cell), want) << cell;
}

TEST(Dates, LabelsAndTitles) {
    const Date a = *parseCellDate("2025-11-03");
    const Date b = *parseCellDate("2025-11-09");
    EXPECT_EQ(shortRangeLabel(a, b), "11/3-11/9");
    EXPECT_EQ(fullRangeLabel(a, b), "2025-11/3-2025-11/9");
    EXPECT_EQ(dailyReportTitle("2025-11-03"), "2025/11/3");
    EXPECT_EQ(dailyReportTitle("2025-01-15"), "2025/1/15");
    EXPECT_EQ(dailyReportTitle("not a date"), "日报");
    EXPECT_EQ(dailyReportTitle(""), "日报");
}

TEST(Dates, FormatNumberLikeAScript) {
    const std::pair<double, const char*> cases[] = {
        {0, "0"}, {12345, "12345"}, {-3, "-3"}, {12.5, "12.5"}, {0.1 + 0.2, "0.30000000000000004"},
        {1e21, "1e+21"}, {1.5e-7, "1.5e-7"}, {0.000001, "0.000001"}, {123456789012, "123456789012"},
    };
    for (const auto& [v, want] : cases) EXPECT_EQ(formatNumber(v), want);
}

}  // namespace
}  // namespace corvana
