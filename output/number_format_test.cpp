/*
 * Checks both number formatters against tables of values and expected texts, chosen around the
 * points where the output changes form.
 */
#include <gtest/gtest.h>

#include <limits>
#include <utility>

#include "output/number_format.h"

namespace corvana {
namespace {

// 0.000001 is still written out while 1.5e-7 takes an exponent, and 1e21 is the first whole number
// to do so.
TEST(NumberFormat, FormatNumberLikeAScript) {
    const std::pair<double, const char*> cases[] = {
        {0, "0"}, {12345, "12345"}, {-3, "-3"}, {12.5, "12.5"}, {0.1 + 0.2, "0.30000000000000004"},
        {1e21, "1e+21"}, {1.5e-7, "1.5e-7"}, {0.000001, "0.000001"}, {123456789012, "123456789012"},
        {7.692307692307692e21, "7.692307692307692e+21"},
    };
    for (const auto& [v, want] : cases) EXPECT_EQ(formatNumber(v), want);
}

// Covers the rounding to three decimals (1234.56789 gives 1,234.568).
TEST(NumberFormat, GroupThousands) {
    const std::pair<double, const char*> cases[] = {
        {0, "0"},           {999, "999"},         {1000, "1,000"},          {12345, "12,345"},
        {1234567, "1,234,567"}, {1000.5, "1,000.5"}, {-1234, "-1,234"},     {1234.56789, "1,234.568"},
        {-0.0001, "0"},     {std::numeric_limits<double>::infinity(), "Infinity"},
    };
    for (const auto& [value, want] : cases) EXPECT_EQ(groupThousands(value), want) << value;
}

}  // namespace
}  // namespace corvana
