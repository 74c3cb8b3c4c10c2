#pragma once
// The two weekly charts as drawings (output/drawing.h), which the page
// replays on a canvas and the native build renders to PNG.
#include "output/drawing.h"
#include "reports/weekly/weekly_report.h"

namespace corvana {

// Horizontal bar chart of the seven feedback categories: 900 × 470 logical
// units at scale 2 (1800 × 940 pixels).
Drawing drawCategoryBarChart(const WeeklyReport& report);

// Pie chart of the new model's overall service scores with its legend:
// 760 × 440 logical units at scale 2 (1520 × 880 pixels).
Drawing drawScorePieChart(const WeeklyReport& report);

}  // namespace corvana
