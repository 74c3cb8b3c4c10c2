/*
 * Tests the two weekly charts as lists of recorded drawing operations, before any pixel exists.
 * Each chart test builds a report, passes it to a draw function and inspects the returned
 * operations. Helpers replay those operations in order, because a text or rectangle takes its
 * colour, font and alignment from whichever setting operations ran before it. Geometry is compared
 * in logical units, with the factor of two recorded as a separate scale operation. The last test
 * feeds a chart through the JSON serialiser.
 */
#include "reports/weekly/chart_drawing.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "output/drawing_json.h"
#include "reports/weekly/classification.h"

namespace corvana {
namespace {

constexpr double PI = 3.14159265358979323846;

// One fillText with the settings in force when it runs.
struct TextRun {
    std::string text;
    double x = 0;
    double y = 0;
    std::string align;
    std::string fill;
    std::string font;
    std::size_t index = 0;  // position of the fillText in the drawing
};

// Replays the drawing as a small state machine: setting operations update the locals, and each
// fillText snapshots them. setSize puts the settings back to their defaults, as resizing a canvas
// does, so a setting made before it cannot leak into later text. An empty fill or font therefore
// means that none was set since the last setSize.
std::vector<TextRun> textRuns(const Drawing& drawing) {
    std::vector<TextRun> runs;
    std::string align = "start", fill, font;
    for (std::size_t i = 0; i < drawing.size(); ++i) {
        const DrawOp& op = drawing[i];
        switch (op.kind) {
            case DrawOpKind::setSize: align = "start"; fill.clear(); font.clear(); break;
            case DrawOpKind::textAlign: align = op.text; break;
            case DrawOpKind::fillStyle: fill = op.text; break;
            case DrawOpKind::font: font = op.text; break;
            case DrawOpKind::fillText:
                runs.push_back({op.text, op.number(0), op.number(1), align, fill, font, i});
                break;
            default: break;
        }
    }
    return runs;
}

// Selects runs by exact comparison of y, which works because the baselines are whole numbers.
// Drawing order is kept, so the tests can rely on the label coming before the value on a row.
std::vector<TextRun> runsAtBaseline(const Drawing& drawing, double y) {
    std::vector<TextRun> out;
    for (auto& run : textRuns(drawing)) {
        if (run.y == y) out.push_back(run);
    }
    return out;
}

// Gives the first run with exactly this text, or null. The pointer refers into the caller's
// vector, so that vector must outlive any use of it; the tests that read the run keep the vector
// in a local.
const TextRun* findRun(const std::vector<TextRun>& runs, const std::string& text) {
    for (const auto& run : runs) {
        if (run.text == text) return &run;
    }
    return nullptr;
}

// Filled rectangles with the fill colour in force.
struct Rect {
    double x, y, w, h;
    std::string fill;
};

// Collects rectangles in drawing order with the last fillStyle seen. The background is itself a
// fillRect, so it takes index 0 and bars or legend squares start at index 1.
std::vector<Rect> filledRects(const Drawing& drawing) {
    std::vector<Rect> rects;
    std::string fill;
    for (const DrawOp& op : drawing) {
        if (op.kind == DrawOpKind::fillStyle) fill = op.text;
        if (op.kind == DrawOpKind::fillRect) {
            rects.push_back({op.number(0), op.number(1), op.number(2), op.number(3), fill});
        }
    }
    return rects;
}

// Returns pointers into the drawing, not copies, so the drawing has to stay alive and unchanged
// while they are used.
std::vector<const DrawOp*> opsOfKind(const Drawing& drawing, DrawOpKind kind) {
    std::vector<const DrawOp*> out;
    for (const DrawOp& op : drawing) {
        if (op.kind == kind) out.push_back(&op);
    }
    return out;
}

double degrees(double radians) { return radians * 180 / PI; }

// Fills in the seven known categories in their fixed order, with zero for those not named, then
// appends unknown names as extra entries. For example, "交付服务" 4 with "其他问题" 50 gives eight
// entries: six zeros, one 4 and a trailing 50.
WeeklyReport reportWithCategories(std::vector<std::pair<std::string, long long>> counts,
                                  WeeklyKind kind = WeeklyKind::delivery) {
    WeeklyReport report;
    report.kind = kind;
    for (auto category : FEEDBACK_CATEGORIES) {
        long long n = 0;
        for (const auto& [name, count] : counts) {
            // The loop does not stop at a match, so the last of several counts for the same known
            // category wins.
            if (name == category) n = count;
        }
        report.feedbackCategories.emplace_back(std::string(category), n);
    }
    for (const auto& [name, count] : counts) {
        bool known = false;
        for (auto category : FEEDBACK_CATEGORIES) known = known || name == category;
        if (!known) report.feedbackCategories.emplace_back(name, count);
    }
    return report;
}

// The score itself is the index into modelScoreCounts, so slots 1 to 5 are written and slot 0 is
// left alone.
WeeklyReport reportWithScores(long long s1, long long s2, long long s3, long long s4, long long s5) {
    WeeklyReport report;
    report.model = "RQ6";
    report.modelScoreCounts[1] = s1;
    report.modelScoreCounts[2] = s2;
    report.modelScoreCounts[3] = s3;
    report.modelScoreCounts[4] = s4;
    report.modelScoreCounts[5] = s5;
    return report;
}

// ---- bar chart ---------------------------------------------------------------

TEST(CategoryBarChart, StartsWithAFreshWhiteSurfaceAtScaleTwo) {
    Drawing d = drawCategoryBarChart(reportWithCategories({}));
    // Must be an ASSERT: the next lines index the first four operations and would read past the
    // end of a shorter drawing.
    ASSERT_GE(d.size(), 4u);
    EXPECT_EQ(d[0], (DrawOp{DrawOpKind::setSize, "", {1800, 940}}));
    EXPECT_EQ(d[1], (DrawOp{DrawOpKind::scale, "", {2, 2}}));
    EXPECT_EQ(d[2], (DrawOp{DrawOpKind::fillStyle, "#ffffff", {}}));
    EXPECT_EQ(d[3], (DrawOp{DrawOpKind::fillRect, "", {0, 0, 900, 470}}));
    // A second setSize would wipe a canvas and drop the scale set just after the first one.
    EXPECT_EQ(opsOfKind(d, DrawOpKind::setSize).size(), 1u);
}

TEST(CategoryBarChart, TitleDependsOnTheReportKind) {
    struct Case {
        WeeklyKind kind;
        const char* title;
    };
    // Only the title text may differ between the kinds; position, colour and font are checked
    // alike for both. The title is the first text drawn, centred on half of the 900 units.
    for (const Case& c : {Case{WeeklyKind::delivery, "用户反馈交付问题分类"},
                          Case{WeeklyKind::afterSales, "用户反馈售后问题分类"}}) {
        auto runs = textRuns(drawCategoryBarChart(reportWithCategories({}, c.kind)));
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs[0].text, c.title);
        EXPECT_EQ(runs[0].x, 450);
        EXPECT_EQ(runs[0].y, 40);
        EXPECT_EQ(runs[0].align, "center");
        EXPECT_EQ(runs[0].fill, "#172033");
        EXPECT_EQ(runs[0].font, "bold 24px \"Microsoft YaHei\", Arial");
    }
}

// The expected labels are maximum × i / 5 for i from 0 to 5, rounded to the nearest whole number.
// A maximum of 7 gives 0, 1.4, 2.8, 4.2, 5.6 and 7, hence 0, 1, 3, 4, 6, 7. Small maxima repeat
// labels, as 0.2 and 0.4 both round to 0.
TEST(CategoryBarChart, ScaleLabelsAreWholeNumbersOnEvenlySpacedGridLines) {
    struct Case {
        long long maximum;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases = {
        {7, {"0", "1", "3", "4", "6", "7"}},
        {0, {"0", "0", "0", "1", "1", "1"}},  // nothing counted: the scale still reaches 1
        {1, {"0", "0", "0", "1", "1", "1"}},
        {10, {"0", "2", "4", "6", "8", "10"}},
        {12, {"0", "2", "5", "7", "10", "12"}},  // 2.4, 4.8, 7.2, 9.6
    };
    // The plot runs from 142 to 838, which is 696 units in five steps of 139.2.
    const double gridX[] = {142, 281.2, 420.4, 559.6, 698.8, 838};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maximum);
        Drawing d = drawCategoryBarChart(reportWithCategories({{"售后服务", c.maximum}}));
        auto labels = runsAtBaseline(d, 452);
        // Also proves that no other text shares baseline 452; the lowest count sits at 393.
        ASSERT_EQ(labels.size(), 6u);
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(labels[i].text, c.labels[i]);
            // The step of 139.2 has no exact binary form, so the positions are compared with a
            // tolerance.
            EXPECT_NEAR(labels[i].x, gridX[i], 1e-9);
            EXPECT_EQ(labels[i].align, "center");
            EXPECT_EQ(labels[i].fill, "#7d8796");
            EXPECT_EQ(labels[i].font, "13px \"Microsoft YaHei\", Arial");
        }
    }
}

TEST(CategoryBarChart, GridLinesRunFromTheTopToBelowTheLastBar) {
    Drawing d = drawCategoryBarChart(reportWithCategories({}));
    auto moves = opsOfKind(d, DrawOpKind::moveTo);
    auto lines = opsOfKind(d, DrawOpKind::lineTo);
    ASSERT_EQ(moves.size(), 6u);
    ASSERT_EQ(lines.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        // The lines start 12 units above the first bar, whose top is 82, and end 13 below the last
        // one, which spans 376 to 400.
        EXPECT_EQ(moves[i]->number(1), 70);
        EXPECT_EQ(lines[i]->number(1), 413);
        // Equal x at both ends makes the line vertical.
        EXPECT_EQ(moves[i]->number(0), lines[i]->number(0));
    }
    auto strokes = opsOfKind(d, DrawOpKind::strokeStyle);
    // One colour and one width are set for all six lines, and nothing else in this chart sets a
    // stroke style.
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0]->text, "#e7ebf0");
    auto widths = opsOfKind(d, DrawOpKind::lineWidth);
    ASSERT_EQ(widths.size(), 1u);
    EXPECT_EQ(widths[0]->number(0), 1);
}

TEST(CategoryBarChart, BarsHaveAMinimumWidthOfThreeAndCountsFollowThem) {
    // "质量问题" (row 0) has 1000 and "意见/建议" (row 1) has 1.
    Drawing d = drawCategoryBarChart(reportWithCategories({{"质量问题", 1000}, {"意见/建议", 1}}));
    auto rects = filledRects(d);
    // The five categories with a zero count add no rectangle, so index 2 is row 1 and not some
    // empty row.
    ASSERT_EQ(rects.size(), 3u);  // background + two bars
    EXPECT_EQ(rects[1].x, 142);
    EXPECT_EQ(rects[1].y, 82);
    EXPECT_EQ(rects[1].w, 696);
    EXPECT_EQ(rects[1].h, 24);
    EXPECT_EQ(rects[1].fill, "#4472c4");
    EXPECT_EQ(rects[2].y, 131);
    // In proportion the bar would be 1 / 1000 × 696 = 0.696 units wide; it is raised to 3 so that
    // a nonzero count stays visible.
    EXPECT_EQ(rects[2].w, 3);
    EXPECT_EQ(rects[2].fill, "#4472c4");

    // Counts sit on baseline top + 17 (the scale labels read 1000 too).
    auto firstRow = runsAtBaseline(d, 99);
    const TextRun* big = findRun(firstRow, "1000");
    ASSERT_NE(big, nullptr);
    // Axis, bar width and gap: the count starts 9 units past the end of the bar, at 847.
    EXPECT_EQ(big->x, 142 + 696 + 9);
    EXPECT_EQ(big->y, 99);
    auto secondRow = runsAtBaseline(d, 148);
    const TextRun* small = findRun(secondRow, "1");
    ASSERT_NE(small, nullptr);
    // The count follows the raised width of 3 and not the proportional one, giving 154.
    EXPECT_EQ(small->x, 142 + 3 + 9);
    EXPECT_EQ(small->y, 148);
    EXPECT_EQ(small->align, "left");
    EXPECT_EQ(small->fill, "#172033");
    EXPECT_EQ(small->font, "bold 14px \"Microsoft YaHei\", Arial");
}

// Rows lie 49 units apart from 82, so "销售服务" in row 2 starts at 180 and "功能使用" in row 6 at 376.
// The largest count fills all 696 units and the other gets 3 / 7 of that, about 298.3.
TEST(CategoryBarChart, ProportionalBarWidths) {
    Drawing d = drawCategoryBarChart(reportWithCategories({{"销售服务", 3}, {"功能使用", 7}}));
    auto rects = filledRects(d);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[1].y, 180);
    EXPECT_DOUBLE_EQ(rects[1].w, 3.0 / 7.0 * 696);
    EXPECT_EQ(rects[2].y, 376);
    EXPECT_EQ(rects[2].w, 696);
}

TEST(CategoryBarChart, EmptyCategoriesShowZeroAtTheAxisAndNoBar) {
    Drawing d = drawCategoryBarChart(reportWithCategories({}));
    // The minimum width of 3 applies only to counts above zero; a zero count draws nothing at all.
    EXPECT_EQ(filledRects(d).size(), 1u);  // the background only
    auto runs = textRuns(d);
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        // Row 6, for example, has its top at 376, its name on baseline 392 and its count on 393.
        // The one unit between the two baselines is what lets runsAtBaseline tell them apart.
        double top = 82 + 49 * k;
        auto name = runsAtBaseline(d, top + 16);
        ASSERT_EQ(name.size(), 1u);
        EXPECT_EQ(name[0].text, FEEDBACK_CATEGORIES[static_cast<std::size_t>(k)]);
        EXPECT_EQ(name[0].x, 128);
        EXPECT_EQ(name[0].align, "right");
        EXPECT_EQ(name[0].fill, "#39475b");
        EXPECT_EQ(name[0].font, "14px \"Microsoft YaHei\", Arial");
        auto count = runsAtBaseline(d, top + 17);
        ASSERT_EQ(count.size(), 1u);
        EXPECT_EQ(count[0].text, "0");
        // With no bar the count starts at 142 + 0 + 9.
        EXPECT_EQ(count[0].x, 151);
    }
}

TEST(CategoryBarChart, CategoriesOutsideTheSevenAreNeitherDrawnNorScaled) {
    Drawing d = drawCategoryBarChart(reportWithCategories({{"交付服务", 4}, {"其他问题", 50}}));
    auto runs = textRuns(d);
    EXPECT_EQ(findRun(runs, "其他问题"), nullptr);
    EXPECT_EQ(findRun(runs, "50"), nullptr);
    // Labels are drawn from left to right, so the last one is the maximum. It reads 4 because the
    // 50 does not take part in the scale.
    EXPECT_EQ(runsAtBaseline(d, 452).back().text, "4");
    auto rects = filledRects(d);
    ASSERT_EQ(rects.size(), 2u);
    // Had the 50 set the scale, this bar would be 4 / 50 × 696 = 55.68 units wide.
    EXPECT_EQ(rects[1].w, 696);
}

TEST(CategoryBarChart, MissingCategoryEntriesCountZero) {
    WeeklyReport report;  // no entries at all
    // Bypasses reportWithCategories so that six categories have no entry. The only entry is first
    // in the report yet must land in row 5, which shows that rows are matched by name and not by
    // position.
    report.feedbackCategories = {{"活动咨询", 2}};
    Drawing d = drawCategoryBarChart(report);
    auto rects = filledRects(d);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[1].y, 82 + 49 * 5);
    EXPECT_EQ(rects[1].w, 696);
    // Row 0 has no entry and still shows a zero. Using at() makes a missing run throw and fail the
    // test instead of reading out of bounds.
    EXPECT_EQ(runsAtBaseline(d, 82 + 17).at(0).text, "0");
}

// ---- pie chart -----------------------------------------------------------------

struct Wedge {
    // Angles are in degrees as a canvas measures them: 0 points to three o'clock and they grow
    // clockwise, so -90 is twelve o'clock.
    double start, end, radius;
    std::string fill;
};

// Checks the canvas sequence of each wedge and returns them.
std::vector<Wedge> wedges(const Drawing& d) {
    std::vector<Wedge> out;
    for (std::size_t i = 0; i < d.size(); ++i) {
        if (d[i].kind != DrawOpKind::arc) continue;
        EXPECT_GE(i, 2u);
        EXPECT_LT(i + 7, d.size());
        // GoogleTest allows ASSERT only in functions returning void, so the bounds are expected
        // above and then tested again here to stop before indexing outside the drawing.
        if (i < 2 || i + 7 >= d.size()) break;
        EXPECT_EQ(d[i - 2].kind, DrawOpKind::beginPath);
        // Starting at the centre makes the closed path a slice; without it, closing the arc would
        // cut off a segment along the chord.
        EXPECT_EQ(d[i - 1], (DrawOp{DrawOpKind::moveTo, "", {310, 245}}));
        EXPECT_EQ(d[i + 1].kind, DrawOpKind::closePath);
        EXPECT_EQ(d[i + 2].kind, DrawOpKind::fillStyle);
        EXPECT_EQ(d[i + 3].kind, DrawOpKind::fill);
        EXPECT_EQ(d[i + 4], (DrawOp{DrawOpKind::strokeStyle, "#ffffff", {}}));
        EXPECT_EQ(d[i + 5], (DrawOp{DrawOpKind::lineWidth, "", {3}}));
        EXPECT_EQ(d[i + 6].kind, DrawOpKind::stroke);
        EXPECT_EQ(d[i].number(0), 310);
        EXPECT_EQ(d[i].number(1), 245);
        // The arc's numbers are centre x, centre y, radius, start and end, with angles in radians.
        // The colour comes from the fillStyle two operations later.
        out.push_back({degrees(d[i].number(3)), degrees(d[i].number(4)), d[i].number(2), d[i + 2].text});
    }
    return out;
}

TEST(ScorePieChart, StartsWithAFreshWhiteSurfaceAndTheModelTitle) {
    Drawing d = drawScorePieChart(reportWithScores(0, 0, 0, 0, 1));
    ASSERT_GE(d.size(), 4u);
    EXPECT_EQ(d[0], (DrawOp{DrawOpKind::setSize, "", {1520, 880}}));
    EXPECT_EQ(d[1], (DrawOp{DrawOpKind::scale, "", {2, 2}}));
    EXPECT_EQ(d[2], (DrawOp{DrawOpKind::fillStyle, "#ffffff", {}}));
    EXPECT_EQ(d[3], (DrawOp{DrawOpKind::fillRect, "", {0, 0, 760, 440}}));
    auto runs = textRuns(d);
    EXPECT_EQ(runs.at(0).text, "RQ6整体服务评分分布");
    EXPECT_EQ(runs[0].x, 380);
    EXPECT_EQ(runs[0].y, 40);
    EXPECT_EQ(runs[0].align, "center");
    EXPECT_EQ(runs[0].font, "bold 24px \"Microsoft YaHei\", Arial");
}

// Wedges go from score 5 down to score 1, and each sweeps its count / total × 360°. With two 5s,
// one 4 and one 1 the total is 4, so the 5s run from -90° to 90°. A colour belongs to its score,
// so score 1 stays "#5B9BD5" when the scores between are absent.
TEST(ScorePieChart, WedgesSweepClockwiseFromTwelveOClockInScoreOrder) {
    struct Case {
        std::array<long long, 5> counts;  // scores 1..5
        std::vector<Wedge> expected;
    };
    const std::vector<Case> cases = {
        // 5:2, 4:1, 1:1 → 180°, 90°, 90°
        {{1, 0, 0, 1, 2},
         {{-90, 90, 145, "#4472C4"}, {90, 180, 145, "#ED7D31"}, {180, 270, 145, "#5B9BD5"}}},
        // only 5s: one full disc
        {{0, 0, 0, 0, 9}, {{-90, 270, 145, "#4472C4"}}},
        // every score once: 72° each
        {{1, 1, 1, 1, 1},
         {{-90, -18, 145, "#4472C4"},
          {-18, 54, 145, "#ED7D31"},
          {54, 126, 145, "#A5A5A5"},
          {126, 198, 145, "#FFC000"},
          {198, 270, 145, "#5B9BD5"}}},
    };
    for (const Case& c : cases) {
        auto& n = c.counts;
        Drawing d = drawScorePieChart(reportWithScores(n[0], n[1], n[2], n[3], n[4]));
        auto got = wedges(d);
        // A score with no count must give no wedge at all, since an empty one would still stroke a
        // white line.
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(got[i].start, c.expected[i].start, 1e-9);
            EXPECT_NEAR(got[i].end, c.expected[i].end, 1e-9);
            EXPECT_EQ(got[i].radius, c.expected[i].radius);
            EXPECT_EQ(got[i].fill, c.expected[i].fill);
        }
        EXPECT_EQ(findRun(textRuns(d), "暂无有效评分"), nullptr);
    }
}

TEST(ScorePieChart, NoScoreGivesTheGreyRingWithACentredMessage) {
    Drawing d = drawScorePieChart(reportWithScores(0, 0, 0, 0, 0));
    auto arcs = opsOfKind(d, DrawOpKind::arc);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0]->number(0), 310);
    EXPECT_EQ(arcs[0]->number(1), 245);
    // The ring is an unfilled circle stroked 26 wide, so it covers radii 118 to 144.
    EXPECT_EQ(arcs[0]->number(2), 131);
    // Only the full turn matters here; the start angle is left open.
    EXPECT_NEAR(degrees(arcs[0]->number(4) - arcs[0]->number(3)), 360, 1e-9);
    // The legend squares do not count here, as fillRect is an operation of its own.
    EXPECT_TRUE(opsOfKind(d, DrawOpKind::fill).empty());
    auto strokeStyles = opsOfKind(d, DrawOpKind::strokeStyle);
    ASSERT_EQ(strokeStyles.size(), 1u);
    EXPECT_EQ(strokeStyles[0]->text, "#dfe4ea");
    auto widths = opsOfKind(d, DrawOpKind::lineWidth);
    ASSERT_EQ(widths.size(), 1u);
    EXPECT_EQ(widths[0]->number(0), 26);
    EXPECT_EQ(opsOfKind(d, DrawOpKind::stroke).size(), 1u);

    auto runs = textRuns(d);
    const TextRun* message = findRun(runs, "暂无有效评分");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->x, 310);
    EXPECT_EQ(message->y, 250);
    EXPECT_EQ(message->fill, "#7d8796");
    EXPECT_EQ(message->font, "16px \"Microsoft YaHei\", Arial");
    // The alignment is the title's, not set again.
    EXPECT_EQ(message->align, "center");
    for (std::size_t i = runs[0].index + 1; i < message->index; ++i) {
        EXPECT_NE(d[i].kind, DrawOpKind::textAlign) << "at " << i;
    }
}

// Percentages are each rounded by themselves, so they need not add up to 100: three equal scores
// show 33% each, and 88% stands beside 13%. A total of zero shows 0% in every row instead of
// dividing by zero.
TEST(ScorePieChart, LegendListsAllFiveScoresWithWholePercentages) {
    struct Case {
        std::array<long long, 5> counts;  // scores 1..5
        std::vector<std::string> values;  // scores 5..1
    };
    const std::vector<Case> cases = {
        {{1, 0, 1, 0, 1}, {"1个 · 33%", "0个 · 0%", "1个 · 33%", "0个 · 0%", "1个 · 33%"}},
        {{0, 0, 0, 0, 0}, {"0个 · 0%", "0个 · 0%", "0个 · 0%", "0个 · 0%", "0个 · 0%"}},
        {{0, 0, 0, 0, 4}, {"4个 · 100%", "0个 · 0%", "0个 · 0%", "0个 · 0%", "0个 · 0%"}},
        {{1, 0, 0, 0, 7}, {"7个 · 88%", "0个 · 0%", "0个 · 0%", "0个 · 0%", "1个 · 13%"}},  // 87.5 and 12.5 round up
    };
    const char* colours[] = {"#4472C4", "#ED7D31", "#A5A5A5", "#FFC000", "#5B9BD5"};
    for (const Case& c : cases) {
        auto& n = c.counts;
        Drawing d = drawScorePieChart(reportWithScores(n[0], n[1], n[2], n[3], n[4]));
        auto rects = filledRects(d);
        ASSERT_EQ(rects.size(), 6u);  // background + five squares
        for (int r = 0; r < 5; ++r) {
            SCOPED_TRACE(r);
            // Baselines run from 140 to 340. The message for a report without scores sits at 250,
            // between two of them, so each row still finds exactly two texts.
            double y = 140 + 50 * r;
            EXPECT_EQ(rects[static_cast<std::size_t>(r) + 1].x, 535);
            // The square spans from 15 above the baseline to 3 below it.
            EXPECT_EQ(rects[static_cast<std::size_t>(r) + 1].y, y - 15);
            EXPECT_EQ(rects[static_cast<std::size_t>(r) + 1].w, 18);
            EXPECT_EQ(rects[static_cast<std::size_t>(r) + 1].h, 18);
            EXPECT_EQ(rects[static_cast<std::size_t>(r) + 1].fill, colours[r]);

            auto row = runsAtBaseline(d, y);
            ASSERT_EQ(row.size(), 2u);
            // Row 0 is score 5, so the rows run opposite to the counts array, which starts with
            // score 1.
            EXPECT_EQ(row[0].text, std::to_string(5 - r) + "分");
            EXPECT_EQ(row[0].x, 566);
            EXPECT_EQ(row[0].align, "left");
            EXPECT_EQ(row[0].fill, "#39475b");
            EXPECT_EQ(row[0].font, "15px \"Microsoft YaHei\", Arial");
            EXPECT_EQ(row[1].text, c.values[static_cast<std::size_t>(r)]);
            EXPECT_EQ(row[1].x, 620);
            EXPECT_EQ(row[1].fill, "#172033");
            EXPECT_EQ(row[1].font, "bold 15px \"Microsoft YaHei\", Arial");
            // The value keeps the label's alignment without setting it again.
            EXPECT_EQ(row[1].align, "left");
            for (std::size_t i = row[0].index + 1; i < row[1].index; ++i) {
                EXPECT_NE(d[i].kind, DrawOpKind::textAlign);
            }
        }
    }
}

TEST(ScorePieChart, LongModelNamesAreNotShortened) {
    WeeklyReport report = reportWithScores(0, 0, 0, 0, 0);
    report.model = std::string(200, 'X');
    EXPECT_EQ(textRuns(drawScorePieChart(report)).at(0).text, std::string(200, 'X') + "整体服务评分分布");
}

// ---- JSON ----------------------------------------------------------------------

TEST(DrawingJson, ChartsSerialiseTheirGeometry) {
    std::string json = drawingToJson(drawCategoryBarChart(reportWithCategories({})));
    // Searching backwards from position 0 can only match at the very start, so this tests the
    // prefix.
    EXPECT_EQ(json.rfind("[[\"setSize\",1800,940],[\"scale\",2,2],[\"fillStyle\",\"#ffffff\"],"
                         "[\"fillRect\",0,0,900,470],",
                         0),
              0u);
    // The second grid line, 142 + 139.2, has to print as 281.2 without trailing binary rounding
    // digits.
    EXPECT_NE(json.find("[\"moveTo\",281.2,70],[\"lineTo\",281.2,413]"), std::string::npos);
    // The zero count of row 0, on baseline 82 + 17.
    EXPECT_NE(json.find("[\"fillText\",\"0\",151,99]"), std::string::npos);
    EXPECT_EQ(json.back(), ']');
}

}  // namespace
}  // namespace corvana
