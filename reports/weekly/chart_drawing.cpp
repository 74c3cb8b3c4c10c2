#include "reports/weekly/chart_drawing.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "intake/numbers.h"
#include "output/number_format.h"
#include "reports/weekly/classification.h"

namespace corvana {

namespace {

constexpr double PI = 3.14159265358979323846;

constexpr int REGULAR = 400;
constexpr int BOLD = 700;

// Chart fonts: the given weight and size in logical units, family
// "Microsoft YaHei" with Arial where it is missing.
void chartFont(DrawingBuilder& d, int weight, int size) {
    std::string css = weight == BOLD ? "bold " : "";
    css += std::to_string(size) + "px \"Microsoft YaHei\", Arial";
    d.font(std::move(css), weight, size);
}

long long categoryCount(const WeeklyReport& report, std::string_view category) {
    for (const auto& [name, count] : report.feedbackCategories) {
        if (name == category) return count;
    }
    return 0;
}

// Every chart starts alike: a white surface of the given logical size at
// scale 2, and its title in bold 24 centred at the top. The centred
// alignment stays in force for what the chart draws next.
DrawingBuilder beginChart(double width, double height, const std::string& title) {
    DrawingBuilder d;
    d.setSize(width * 2, height * 2);
    d.scale(2, 2);
    d.fillStyle("#ffffff");
    d.fillRect(0, 0, width, height);
    d.fillStyle("#172033");
    chartFont(d, BOLD, 24);
    d.textAlign("center");
    d.fillText(title, width / 2, 40);
    return d;
}

}  // namespace

Drawing drawCategoryBarChart(const WeeklyReport& report) {
    constexpr double LEFT = 142;         // x of the first grid line and of every bar
    constexpr double PLOT_WIDTH = 696;   // from the first grid line to the last
    constexpr double FIRST_ROW = 82;     // top of the first bar
    constexpr double ROW_STEP = 49;
    constexpr double BAR_HEIGHT = 24;
    constexpr int ROWS = 7;

    DrawingBuilder d = beginChart(900, 470,
                                  report.kind == WeeklyKind::delivery ? "用户反馈交付问题分类" : "用户反馈售后问题分类");

    // Only the seven fixed categories are drawn, and only they set the scale.
    std::vector<std::pair<std::string, long long>> rows;
    long long maximum = 1;
    for (const auto& category : FEEDBACK_CATEGORIES) {
        std::string name(category);
        long long count = categoryCount(report, name);
        maximum = std::max(maximum, count);
        rows.emplace_back(std::move(name), count);
    }
    const double m = static_cast<double>(maximum);

    // Evenly spaced grid lines; their labels are whole numbers.
    chartFont(d, REGULAR, 13);
    d.textAlign("center");
    d.strokeStyle("#e7ebf0");
    d.lineWidth(1);
    d.fillStyle("#7d8796");
    for (int i = 0; i <= 5; ++i) {
        double x = LEFT + PLOT_WIDTH * i / 5;
        d.beginPath();
        d.moveTo(x, 70);
        d.lineTo(x, FIRST_ROW + ROW_STEP * ROWS - 12);
        d.stroke();
        d.fillText(formatNumber(roundHalfUp(m * i / 5)), x, 452);
    }

    for (std::size_t k = 0; k < rows.size(); ++k) {
        const auto& [name, count] = rows[k];
        double y = FIRST_ROW + ROW_STEP * static_cast<double>(k);
        // A non-empty bar is never narrower than 3 units, so it stays visible.
        double width = count == 0 ? 0 : std::max(3.0, static_cast<double>(count) / m * PLOT_WIDTH);

        chartFont(d, REGULAR, 14);
        d.fillStyle("#39475b");
        d.textAlign("right");
        d.fillText(name, 128, y + 16);

        if (width > 0) {
            d.fillStyle("#4472c4");
            d.fillRect(LEFT, y, width, BAR_HEIGHT);
        }

        d.fillStyle("#172033");
        chartFont(d, BOLD, 14);
        d.textAlign("left");
        d.fillText(std::to_string(count), LEFT + width + 9, y + 17);
    }
    return d.take();
}

Drawing drawScorePieChart(const WeeklyReport& report) {
    constexpr double CX = 310;
    constexpr double CY = 245;
    struct Slice {
        int score;
        const char* colour;
    };
    static constexpr Slice SLICES[] = {
        {5, "#4472C4"}, {4, "#ED7D31"}, {3, "#A5A5A5"}, {2, "#FFC000"}, {1, "#5B9BD5"},
    };

    // A long model name is not shortened; the title may run past the edges.
    DrawingBuilder d = beginChart(760, 440, report.model + "整体服务评分分布");

    const ScoreCounts& counts = report.modelScoreCounts;
    const long long total = counts.total();
    if (total > 0) {
        // Wedges clockwise from twelve o'clock, each outlined in white.
        double angle = -PI / 2;
        for (const Slice& slice : SLICES) {
            long long n = counts[slice.score];
            if (n <= 0) continue;
            double sweep = static_cast<double>(n) / static_cast<double>(total) * 2 * PI;
            d.beginPath();
            d.moveTo(CX, CY);
            d.arc(CX, CY, 145, angle, angle + sweep);
            d.closePath();
            d.fillStyle(slice.colour);
            d.fill();
            d.strokeStyle("#ffffff");
            d.lineWidth(3);
            d.stroke();
            angle += sweep;
        }
    } else {
        // No valid score: a grey ring with the message inside. The message
        // keeps the title's centred alignment.
        d.beginPath();
        d.arc(CX, CY, 131, 0, 2 * PI);
        d.strokeStyle("#dfe4ea");
        d.lineWidth(26);
        d.stroke();
        d.fillStyle("#7d8796");
        chartFont(d, REGULAR, 16);
        d.fillText("暂无有效评分", CX, 250);
    }

    // Legend: all five scores, also those without votes. The value keeps the
    // label's left alignment.
    for (std::size_t r = 0; r < std::size(SLICES); ++r) {
        const Slice& slice = SLICES[r];
        double y = 140 + 50 * static_cast<double>(r);
        long long n = counts[slice.score];

        d.fillStyle(slice.colour);
        d.fillRect(535, y - 15, 18, 18);

        d.fillStyle("#39475b");
        chartFont(d, REGULAR, 15);
        d.textAlign("left");
        d.fillText(std::to_string(slice.score) + "分", 566, y);

        d.fillStyle("#172033");
        chartFont(d, BOLD, 15);
        d.fillText(std::to_string(n) + "个 · " + formatNumber(percentOf(static_cast<double>(n),
                                                                          static_cast<double>(total))) + "%",
                   620, y);
    }
    return d.take();
}

}  // namespace corvana
