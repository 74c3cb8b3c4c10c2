/*
 * Checks which cell spellings read as a date and how impossible days carry into real ones, then
 * the day arithmetic and the half-open window, which take their dates from the same parser.
 */
#include <gtest/gtest.h>

#include "intake/dates.h"

namespace corvana {
namespace {

// A refused cell becomes the word none, so it fits the same table of strings as a date.
std::string iso(std::string_view cell) {
    const auto d = parseCellDate(cell);
    return d ? formatIsoDate(*d) : "none";
}

TEST(ParseCellDate, ReadsAndCarries) {
    // Overflow carries by the calendar: day 30 of the 28-day February 2025 is March 2, and month 0
    // is December of the year before. Only two day digits are read, so 345 counts as 34, and
    // November 34 is December 4.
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
    // The time of day is ignored, so only the date decides: November 9 is in until its last
    // second.
    EXPECT_TRUE(inRange("2025-11-09 23:59:59", start, end));
    EXPECT_FALSE(inRange("2025-11-10 00:00:00", start, end));
    EXPECT_TRUE(inRange("2025-11-03", start, end));
    EXPECT_FALSE(inRange("2025-11-02", start, end));
    EXPECT_FALSE(inRange("无", start, end));
}

}  // namespace
}  // namespace corvana
