/*
 * Compares the JSON text of a small drawing with the exact characters expected, covering
 * operations with text, with numbers, with both and with neither.
 */
#include "output/drawing_json.h"

#include <gtest/gtest.h>

namespace corvana {
namespace {

constexpr double PI = 3.14159265358979323846;

TEST(DrawingJson, EachOperationIsItsNameTextAndNumbersInCallOrder) {
    Drawing d = {
        {DrawOpKind::setSize, "", {1800, 940}},
        {DrawOpKind::font, "bold 24px \"Microsoft YaHei\", Arial", {700, 24}},
        {DrawOpKind::textAlign, "center", {}},
        {DrawOpKind::fillText, "a\"b\\c\n\x01中 · 5分", {281.2, -0.5}},
        {DrawOpKind::beginPath, "", {}},
        {DrawOpKind::arc, "", {310, 245, 145, -PI / 2, 3 * PI / 2}},
    };
    // Whole numbers carry no decimal point, the control byte becomes an escape while the Chinese
    // text stays as it is, and -PI / 2 keeps its digits.
    EXPECT_EQ(drawingToJson(d),
              "[[\"setSize\",1800,940],"
              "[\"font\",\"bold 24px \\\"Microsoft YaHei\\\", Arial\",700,24],"
              "[\"textAlign\",\"center\"],"
              "[\"fillText\",\"a\\\"b\\\\c\\n\\u0001中 · 5分\",281.2,-0.5],"
              "[\"beginPath\"],"
              "[\"arc\",310,245,145,-1.5707963267948966,4.71238898038469]]");
    EXPECT_EQ(drawingToJson({}), "[]");
}

}  // namespace
}  // namespace corvana
