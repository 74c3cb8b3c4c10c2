#pragma once
// The two weekly charts as drawings: lists of operations with the meaning of
// a 2D canvas. The core only describes a chart; the page replays the list on
// a canvas, the native build on cairo (chart_render.h). Both read the same
// operations, so the pictures agree to the pixel the libraries allow.
#include <cstddef>
#include <string>
#include <vector>

#include "reports/weekly/weekly_report.h"

namespace corvana {

enum class DrawOpKind {
    setSize,      // numbers: width, height in pixels; clears every pixel and resets every setting
    scale,        // numbers: sx, sy
    fillStyle,    // text: colour "#rrggbb"
    strokeStyle,  // text: colour "#rrggbb"
    lineWidth,    // numbers: width
    font,         // text: CSS font, e.g. bold 24px "Microsoft YaHei", Arial; numbers: weight, size
    textAlign,    // text: "start", "left", "right" or "center"
    fillText,     // text: the text; numbers: x, y of the alphabetic baseline
    fillRect,     // numbers: x, y, width, height
    beginPath,
    moveTo,       // numbers: x, y
    lineTo,       // numbers: x, y
    arc,          // numbers: x, y, radius, start angle, end angle (radians, clockwise on the image)
    closePath,
    fill,
    stroke,
};

// The canvas name of an operation ("setSize", "fillText", ...).
const char* drawOpKindName(DrawOpKind kind);

// One operation: plain data, so that it crosses into JavaScript unchanged.
struct DrawOp {
    DrawOpKind kind = DrawOpKind::beginPath;
    std::string text;
    std::vector<double> numbers;

    // The i-th number, 0 when the operation has fewer.
    double number(std::size_t i) const { return i < numbers.size() ? numbers[i] : 0.0; }
    friend bool operator==(const DrawOp&, const DrawOp&) = default;
};

using Drawing = std::vector<DrawOp>;

// Horizontal bar chart of the seven feedback categories: 900 × 470 logical
// units at scale 2 (1800 × 940 pixels).
Drawing drawCategoryBarChart(const WeeklyReport& report);

// Pie chart of the new model's overall service scores with its legend:
// 760 × 440 logical units at scale 2 (1520 × 880 pixels).
Drawing drawScorePieChart(const WeeklyReport& report);

}  // namespace corvana
