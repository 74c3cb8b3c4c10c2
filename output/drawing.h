#pragma once
// Drawings: lists of operations with the meaning of a 2D canvas. The core
// only describes a picture; the page replays the list on a canvas, the native
// build on cairo (drawing_render.h). Both read the same operations, so the
// pictures agree to the pixel the libraries allow.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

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

// Builds a drawing; one method per canvas call.
class DrawingBuilder {
public:
    void setSize(double width, double height) { add(DrawOpKind::setSize, {}, {width, height}); }
    void scale(double sx, double sy) { add(DrawOpKind::scale, {}, {sx, sy}); }
    void fillStyle(std::string colour) { add(DrawOpKind::fillStyle, std::move(colour), {}); }
    void strokeStyle(std::string colour) { add(DrawOpKind::strokeStyle, std::move(colour), {}); }
    void lineWidth(double width) { add(DrawOpKind::lineWidth, {}, {width}); }
    // A CSS font text with its weight (400 regular, 700 bold) and size in logical units.
    void font(std::string css, double weight, double size) {
        add(DrawOpKind::font, std::move(css), {weight, size});
    }
    void textAlign(std::string align) { add(DrawOpKind::textAlign, std::move(align), {}); }
    void fillText(std::string text, double x, double y) { add(DrawOpKind::fillText, std::move(text), {x, y}); }
    void fillRect(double x, double y, double w, double h) { add(DrawOpKind::fillRect, {}, {x, y, w, h}); }
    void beginPath() { add(DrawOpKind::beginPath, {}, {}); }
    void moveTo(double x, double y) { add(DrawOpKind::moveTo, {}, {x, y}); }
    void lineTo(double x, double y) { add(DrawOpKind::lineTo, {}, {x, y}); }
    void arc(double x, double y, double r, double start, double end) {
        add(DrawOpKind::arc, {}, {x, y, r, start, end});
    }
    void closePath() { add(DrawOpKind::closePath, {}, {}); }
    void fill() { add(DrawOpKind::fill, {}, {}); }
    void stroke() { add(DrawOpKind::stroke, {}, {}); }

    Drawing take() { return std::move(ops_); }

private:
    void add(DrawOpKind kind, std::string text, std::vector<double> numbers) {
        ops_.push_back(DrawOp{kind, std::move(text), std::move(numbers)});
    }
    Drawing ops_;
};

}  // namespace corvana
