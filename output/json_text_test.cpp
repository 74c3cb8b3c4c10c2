/*
 * Pins the exact text that jsonNumber and jsonText give together.
 */
#include "output/json_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

namespace corvana {
namespace {

// Negative zero equals its own truncation, so it becomes the integer 0 and loses its sign.
// Infinity fails the finite test, stays a double, and the JSON library writes it as null.
TEST(JsonNumber, WholeNumbersAsIntegersOthersInTheirShortestForm) {
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {12, "12"},
        {-3, "-3"},
        {39.75, "39.75"},
        {0.1 + 0.2, "0.30000000000000004"},
        {9007199254740991.0, "9007199254740991"},      // 2^53 - 1: still an integer
        {9007199254740992.0, "9.007199254740992e+15"},  // beyond it: a double
        {7.692307692307692e21, "7.692307692307692e+21"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(jsonText(jsonNumber(value)), text) << value;
}

TEST(JsonText, CompactInSetOrderWithBadBytesReplaced) {
    Json j;
    j["z"] = 1;
    // The single byte FF becomes the three bytes EF BF BD, the UTF-8 form of U+FFFD.
    j["a"] = Json::array({"中", "RQ\xff"});
    EXPECT_EQ(jsonText(j), "{\"z\":1,\"a\":[\"中\",\"RQ\xEF\xBF\xBD\"]}");
}

}  // namespace
}  // namespace corvana
