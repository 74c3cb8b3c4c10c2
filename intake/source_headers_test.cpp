/*
 * Checks the size of each attempt set and the exact texts and order of the fourth attempt's
 * columns.
 */
#include "intake/source_headers.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace corvana {
namespace {

TEST(AttemptSets, HoldTwoThreeAndFourAttempts) {
    EXPECT_EQ(TWO_ATTEMPTS.size(), 2u);
    EXPECT_EQ(THREE_ATTEMPTS.size(), 3u);
    // Stops the test on failure, since the next checks index element 3.
    ASSERT_EQ(FOUR_ATTEMPTS.size(), 4u);
    EXPECT_EQ(FOUR_ATTEMPTS[3].time, (std::vector<std::string_view>{"四呼时间（三呼未完成回访）", "四呼时间"}));
    EXPECT_EQ(FOUR_ATTEMPTS[3].result, (std::vector<std::string_view>{"四呼接通情况"}));
}

}  // namespace
}  // namespace corvana
