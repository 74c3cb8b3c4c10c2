// The two charts rendered to PNG, checked pixel by pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "output/drawing_render.h"
#include "reports/weekly/chart_drawing.h"
#include "reports/weekly/classification.h"
#include "test_support/png_image.h"

namespace corvana {
namespace {

using png_test::bigEndian32;
using png_test::hex;
using png_test::Image;
using png_test::renderedPng;
using png_test::Rgb;

WeeklyReport barReport() {
    WeeklyReport report;
    for (auto category : FEEDBACK_CATEGORIES) report.feedbackCategories.emplace_back(std::string(category), 0);
    report.feedbackCategories[0].second = 10;  // "质量问题": a full-length bar
    report.feedbackCategories[1].second = 5;   // "意见/建议": half
    return report;
}

WeeklyReport pieReport(long long s1, long long s4, long long s5) {
    WeeklyReport report;
    report.model = "RQ6";
    report.modelScoreCounts[1] = s1;
    report.modelScoreCounts[4] = s4;
    report.modelScoreCounts[5] = s5;
    return report;
}

TEST(ChartPng, PngSizesFollowTheSurfaces) {
    struct Case {
        Drawing drawing;
        std::uint32_t width, height;
    };
    const Case cases[] = {
        {drawCategoryBarChart(barReport()), 1800, 940},
        {drawScorePieChart(pieReport(1, 1, 2)), 1520, 880},
        {drawScorePieChart(pieReport(0, 0, 0)), 1520, 880},
    };
    for (const Case& c : cases) {
        std::string png = renderedPng(c.drawing);
        ASSERT_GT(png.size(), 33u);
        EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ(png.substr(12, 4), "IHDR");
        EXPECT_EQ(bigEndian32(png, 16), c.width);
        EXPECT_EQ(bigEndian32(png, 20), c.height);
    }
}

TEST(ChartPng, BarChartPixels) {
    Image image(renderedPng(drawCategoryBarChart(barReport())));
    ASSERT_TRUE(image.ok());
    const Rgb white = hex("#ffffff");
    EXPECT_EQ(image.at(5, 5), white);
    EXPECT_EQ(image.at(880, 460), white);
    EXPECT_EQ(image.at(500, 94), hex("#4472c4"));   // inside the full bar
    EXPECT_EQ(image.at(830, 94), hex("#4472c4"));
    EXPECT_EQ(image.at(300, 143), hex("#4472c4"));  // inside the half bar (142..490)
    EXPECT_EQ(image.at(600, 143), white);           // past its end, between grid lines
    EXPECT_EQ(image.at(500, 192), white);           // an empty row
    EXPECT_EQ(image.at(420.4, 200), hex("#e7ebf0"));  // a grid line
}

TEST(ChartPng, BarChartTextIsPlacedByAlignmentAndBaseline) {
    Image image(renderedPng(drawCategoryBarChart(barReport())));
    ASSERT_TRUE(image.ok());
    double box[4];

    // Title: centred on x 450, its glyphs above the baseline 40.
    ASSERT_TRUE(image.inkBox(0, 0, 900, 60, box));
    EXPECT_NEAR((box[0] + box[2]) / 2, 450, 3);
    EXPECT_LE(box[3], 47);  // descenders of CJK glyphs reach a little below
    EXPECT_GE(box[3], 36);
    EXPECT_GT(box[2] - box[0], 150);  // ten CJK glyphs at 24 units

    // Category name of row 0: right-aligned to x 128.
    ASSERT_TRUE(image.inkBox(0, 82, 140, 106, box));
    EXPECT_NEAR(box[2], 128, 2.5);
    EXPECT_GT(box[2] - box[0], 40);

    // The "0" of row 2 at x 151, sitting on the baseline 180 + 17.
    ASSERT_TRUE(image.inkBox(145, 180, 200, 210, box));
    EXPECT_NEAR(box[0], 151, 1.5);
    EXPECT_NEAR(box[3], 197, 1);
    EXPECT_LT(box[2] - box[0], 12);

    // The count of the full bar right of it: 838 + 9.
    ASSERT_TRUE(image.inkBox(840, 82, 900, 106, box));
    EXPECT_NEAR(box[0], 847, 1.5);
}

TEST(ChartPng, PieChartWedgeColours) {
    // 5:2, 4:1, 1:1: the right half, then the lower left and the upper left quarter.
    Image image(renderedPng(drawScorePieChart(pieReport(1, 1, 2))));
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(image.at(5, 5), hex("#ffffff"));
    EXPECT_EQ(image.at(310 + 80, 245 + 10), hex("#4472C4"));
    EXPECT_EQ(image.at(310 - 60, 245 + 60), hex("#ED7D31"));
    EXPECT_EQ(image.at(310 - 60, 245 - 60), hex("#5B9BD5"));
    EXPECT_EQ(image.at(310, 245 - 80), hex("#ffffff"));  // white radius at twelve o'clock
    EXPECT_EQ(image.at(310 + 150, 245), hex("#ffffff"));  // outside the disc
    // Legend squares.
    EXPECT_EQ(image.at(544, 134), hex("#4472C4"));
    EXPECT_EQ(image.at(544, 184), hex("#ED7D31"));
    EXPECT_EQ(image.at(544, 234), hex("#A5A5A5"));
    EXPECT_EQ(image.at(544, 284), hex("#FFC000"));
    EXPECT_EQ(image.at(544, 334), hex("#5B9BD5"));
}

TEST(ChartPng, OnlyFivesGiveAFullDisc) {
    Image image(renderedPng(drawScorePieChart(pieReport(0, 0, 3))));
    ASSERT_TRUE(image.ok());
    const Rgb blue = hex("#4472C4");
    for (auto [dx, dy] : {std::pair{80, 10}, {-80, 10}, {10, 80}, {-60, -60}, {60, -60}}) {
        EXPECT_EQ(image.at(310 + dx, 245 + dy), blue) << dx << "," << dy;
    }
    EXPECT_EQ(image.at(310, 245 - 80), hex("#ffffff"));
}

TEST(ChartPng, NoScoreGivesTheGreyRingAndItsMessage) {
    Image image(renderedPng(drawScorePieChart(pieReport(0, 0, 0))));
    ASSERT_TRUE(image.ok());
    const Rgb grey = hex("#dfe4ea");
    EXPECT_EQ(image.at(310 + 131, 245), grey);
    EXPECT_EQ(image.at(310 - 131, 245), grey);
    EXPECT_EQ(image.at(310, 245 - 120), grey);
    EXPECT_EQ(image.at(310, 245 + 142), grey);
    EXPECT_EQ(image.at(310 + 110, 245), hex("#ffffff"));  // inside the ring
    EXPECT_EQ(image.at(310 + 148, 245), hex("#ffffff"));  // outside it
    double box[4];
    ASSERT_TRUE(image.inkBox(200, 225, 420, 265, box));
    EXPECT_NEAR((box[0] + box[2]) / 2, 310, 2);
    EXPECT_GT(box[2] - box[0], 70);  // six glyphs at 16 units
}

}  // namespace
}  // namespace corvana
