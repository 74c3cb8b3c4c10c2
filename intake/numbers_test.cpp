/*
 * Pins percentOf, roundHalfUp, toCount and plainOrderNumber with inputs and expected results,
 * including the edges where rounding, overflow or cell shape decides.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "intake/numbers.h"

namespace corvana {
namespace {

TEST(Numbers, PercentOfDividesFirst) {
    struct Case { double part, whole; long long want; };
    const Case cases[] = {
        {1, 8, 13}, {7, 40, 18}, {23, 40, 57}, {29, 200, 14}, {57, 200, 28},
        {12, 10, 120}, {5, 2, 250}, {0, 5, 0}, {3, 0, 0}, {3, -1, 0}, {-1, 8, -12},
    };
    // 57/200 times 100 lands just below 28.5 in double precision and gives 28, whereas 5700/200
    // would be exactly 28.5 and give 29.
    for (const auto& c : cases) EXPECT_EQ(percentOf(c.part, c.whole), c.want) << c.part << "/" << c.whole;
    // Shares of huge or tiny statistics counts stay whole numbers beyond every
    // integer type instead of wrapping round.
    EXPECT_DOUBLE_EQ(percentOf(1e20, 1.3), 7.692307692307692e21);
    EXPECT_DOUBLE_EQ(percentOf(1, 1e-300), 1e302);
    EXPECT_EQ(roundHalfUp(12.5), 13);
    EXPECT_EQ(roundHalfUp(-12.5), -12);
    EXPECT_EQ(roundHalfUp(0.49999999999999994), 0);
}

TEST(Numbers, ToCount) {
    // The literal with EF BC 8C, a full-width comma, is split before 234 because the hex escape
    // would take those digits too. That comma is not dropped, so the cell reads as 0.
    const std::pair<const char*, double> cases[] = {
        {"1,234", 1234}, {"85%", 85}, {"12.5", 12.5}, {"-3", -3}, {"12%%", 0},
        {"1\xEF\xBC\x8C" "234", 0}, {"暂无", 0}, {"", 0}, {"  ", 0}, {".5", 0.5}, {"5.", 5},
        {".", 0}, {"1e3", 1000}, {"1e999", 0}, {"0x10", 0}, {"+7", 7}, {"1 2", 0}, {"Infinity", 0},
    };
    for (const auto& [cell, want] : cases) EXPECT_DOUBLE_EQ(toCount(cell), want) << cell;
}

TEST(Numbers, PlainOrderNumber) {
    // "1.2345E2" is 123.45, not a whole number, so it stays as typed.
    const std::pair<const char*, const char*> cases[] = {
        {"1.23456789012E+11", "123456789012"}, {"6.2E+15", "6200000000000000"},
        {"1.2345E2", "1.2345E2"}, {"1E16", "1E16"}, {" 123 ", "123"}, {"-1.5e3", "-1500"},
        {"-0e0", "0"}, {"SO2025-1", "SO2025-1"}, {"1.e5", "1.e5"}, {"", ""},
    };
    for (const auto& [cell, want] : cases) EXPECT_EQ(plainOrderNumber(cell), want) << cell;
}

}  // namespace
}  // namespace corvana
