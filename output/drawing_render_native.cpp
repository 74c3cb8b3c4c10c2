// Replays a drawing with cairo and pango, with the meaning of a 2D
// canvas: colours, line settings and text alignment stay in force until the
// drawing changes them, fill and stroke keep the current path, rectangles and
// text leave the path alone, text sits on its alphabetic baseline.
#include "output/drawing_render.h"

#include <cairo.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>

#include "intake/text.h"

namespace corvana {

namespace {

constexpr double PI = 3.14159265358979323846;
// A larger surface is refused rather than risking an allocation of gigabytes.
constexpr double MAX_SURFACE_SIDE = 16384;

struct Rgb {
    double r = 0, g = 0, b = 0;
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#rrggbb" or "#rgb"; anything else leaves the colour as it was, as a
// canvas ignores a colour it cannot read.
std::optional<Rgb> parseColour(std::string_view text) {
    text = trim(text);
    if (text.size() != 7 && text.size() != 4) return std::nullopt;
    if (text[0] != '#') return std::nullopt;
    int v[6];
    std::size_t digits = text.size() - 1;
    for (std::size_t i = 0; i < digits; ++i) {
        v[i] = hexDigit(text[i + 1]);
        if (v[i] < 0) return std::nullopt;
    }
    auto channel = [&](int hi, int lo) { return (hi * 16 + lo) / 255.0; };
    if (digits == 3) return Rgb{channel(v[0], v[0]), channel(v[1], v[1]), channel(v[2], v[2])};
    return Rgb{channel(v[0], v[1]), channel(v[2], v[3]), channel(v[4], v[5])};
}

// Stand-in for "Microsoft YaHei" where it is not installed: a CJK sans
// serif whose Latin letters and digits also match it better than the
// system's default sans serif would.
constexpr std::string_view YAHEI = "Microsoft YaHei";
constexpr std::string_view YAHEI_STAND_IN = "Noto Sans CJK SC";

// The family list of a CSS font text: what follows the size, e.g.
// "Microsoft YaHei", Arial → Microsoft YaHei,Noto Sans CJK SC,Arial
// (pango's comma list, with the stand-in right after the family it replaces).
std::string fontFamilies(std::string_view css) {
    std::size_t px = css.find("px");
    std::string_view families = px == std::string_view::npos ? std::string_view("sans-serif") : css.substr(px + 2);
    std::string out;
    std::size_t start = 0;
    while (start <= families.size()) {
        std::size_t comma = families.find(',', start);
        std::string_view part = families.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                                         : comma - start);
        part = trim(part);
        if (part.size() >= 2 && (part.front() == '"' || part.front() == '\'') && part.back() == part.front()) {
            part = trim(part.substr(1, part.size() - 2));
        }
        if (!part.empty()) {
            if (!out.empty()) out += ',';
            out.append(part);
            if (part == YAHEI) {
                out += ',';
                out.append(YAHEI_STAND_IN);
            }
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out.empty() ? std::string("sans-serif") : out;
}

struct CairoDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    void operator()(cairo_t* c) const { cairo_destroy(c); }
    void operator()(PangoLayout* l) const { g_object_unref(l); }
    void operator()(PangoFontDescription* f) const { pango_font_description_free(f); }
    void operator()(cairo_path_t* p) const { cairo_path_destroy(p); }
};
template <class T>
using Owned = std::unique_ptr<T, CairoDeleter>;

// Replays one drawing. The surface exists from the first setSize on.
class Replayer {
public:
    bool run(const Drawing& drawing) {
        for (const DrawOp& op : drawing) {
            if (op.kind == DrawOpKind::setSize) {
                if (!setSize(op.number(0), op.number(1))) return false;
                continue;
            }
            if (!cr_) continue;  // nothing to draw on before the size is set
            apply(op);
        }
        return cr_ != nullptr;
    }

    cairo_surface_t* surface() const { return surface_.get(); }

private:
    bool setSize(double width, double height) {
        layout_.reset();
        cr_.reset();
        surface_.reset();
        if (!(width >= 1 && height >= 1 && width <= MAX_SURFACE_SIDE && height <= MAX_SURFACE_SIDE)) return false;
        surface_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width),
                                                  static_cast<int>(height)));
        if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) {
            surface_.reset();
            return false;
        }
        cr_.reset(cairo_create(surface_.get()));
        if (cairo_status(cr_.get()) != CAIRO_STATUS_SUCCESS) {
            cr_.reset();
            surface_.reset();
            return false;
        }
        // A fresh surface is transparent; every setting starts at its default.
        cairo_set_line_width(cr_.get(), 1);
        cairo_set_line_join(cr_.get(), CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(cr_.get(), 10);
        cairo_set_line_cap(cr_.get(), CAIRO_LINE_CAP_BUTT);
        cairo_set_fill_rule(cr_.get(), CAIRO_FILL_RULE_WINDING);
        fill_ = Rgb{};
        stroke_ = Rgb{};
        align_ = "start";
        fontCss_ = "10px sans-serif";
        fontWeight_ = 400;
        fontSize_ = 10;
        layout_.reset(pango_cairo_create_layout(cr_.get()));
        pango_layout_set_single_paragraph_mode(layout_.get(), TRUE);
        applyFont();
        return true;
    }

    void apply(const DrawOp& op) {
        cairo_t* cr = cr_.get();
        switch (op.kind) {
            case DrawOpKind::setSize:
                break;
            case DrawOpKind::scale:
                cairo_scale(cr, op.number(0), op.number(1));
                break;
            case DrawOpKind::fillStyle:
                if (auto c = parseColour(op.text)) fill_ = *c;
                break;
            case DrawOpKind::strokeStyle:
                if (auto c = parseColour(op.text)) stroke_ = *c;
                break;
            case DrawOpKind::lineWidth:
                if (op.number(0) > 0 && std::isfinite(op.number(0))) cairo_set_line_width(cr, op.number(0));
                break;
            case DrawOpKind::font:
                fontCss_ = op.text;
                fontWeight_ = op.number(0);
                fontSize_ = op.number(1);
                applyFont();
                break;
            case DrawOpKind::textAlign:
                if (op.text == "start" || op.text == "end" || op.text == "left" || op.text == "right" ||
                    op.text == "center") {
                    align_ = op.text;
                }
                break;
            case DrawOpKind::fillText:
                fillText(op.text, op.number(0), op.number(1));
                break;
            case DrawOpKind::fillRect:
                fillRect(op.number(0), op.number(1), op.number(2), op.number(3));
                break;
            case DrawOpKind::beginPath:
                cairo_new_path(cr);
                break;
            case DrawOpKind::moveTo:
                cairo_move_to(cr, op.number(0), op.number(1));
                break;
            case DrawOpKind::lineTo:
                cairo_line_to(cr, op.number(0), op.number(1));
                break;
            case DrawOpKind::arc:
                arc(op.number(0), op.number(1), op.number(2), op.number(3), op.number(4));
                break;
            case DrawOpKind::closePath:
                cairo_close_path(cr);
                break;
            case DrawOpKind::fill:
                cairo_set_source_rgb(cr, fill_.r, fill_.g, fill_.b);
                cairo_fill_preserve(cr);
                break;
            case DrawOpKind::stroke:
                cairo_set_source_rgb(cr, stroke_.r, stroke_.g, stroke_.b);
                cairo_stroke_preserve(cr);
                break;
        }
    }

    // Clockwise on the image from start to end; a sweep of a full turn or
    // more is one full circle.
    void arc(double x, double y, double radius, double start, double end) {
        if (!(radius >= 0)) return;
        if (end - start >= 2 * PI) end = start + 2 * PI;
        cairo_arc(cr_.get(), x, y, radius, start, end);
    }

    // Runs a drawing step that must not change the current path.
    template <class F>
    void keepingPath(F&& draw) {
        cairo_t* cr = cr_.get();
        Owned<cairo_path_t> path(cairo_copy_path(cr));
        cairo_new_path(cr);
        draw();
        cairo_new_path(cr);
        if (path && path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, path.get());
    }

    void fillRect(double x, double y, double w, double h) {
        keepingPath([&] {
            cairo_rectangle(cr_.get(), x, y, w, h);
            cairo_set_source_rgb(cr_.get(), fill_.r, fill_.g, fill_.b);
            cairo_fill(cr_.get());
        });
    }

    void applyFont() {
        Owned<PangoFontDescription> desc(pango_font_description_new());
        pango_font_description_set_family(desc.get(), fontFamilies(fontCss_).c_str());
        pango_font_description_set_weight(desc.get(),
                                          static_cast<PangoWeight>(std::clamp(fontWeight_, 100.0, 1000.0)));
        double size = fontSize_ > 0 && std::isfinite(fontSize_) ? fontSize_ : 10;
        // Absolute size: logical units of the drawing, scaled with it.
        pango_font_description_set_absolute_size(desc.get(), size * PANGO_SCALE);
        pango_layout_set_font_description(layout_.get(), desc.get());
    }

    void fillText(const std::string& text, double x, double y) {
        PangoLayout* layout = layout_.get();
        cairo_t* cr = cr_.get();
        // The layout follows the current scale, so glyphs are rendered for
        // the pixel size they end up at.
        pango_cairo_update_layout(cr, layout);
        pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        double width = static_cast<double>(logical.width) / PANGO_SCALE;
        double baseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
        double left = x;
        if (align_ == "center") {
            left = x - width / 2;
        } else if (align_ == "right" || align_ == "end") {
            left = x - width;
        }
        keepingPath([&] {
            cairo_set_source_rgb(cr, fill_.r, fill_.g, fill_.b);
            cairo_move_to(cr, left - static_cast<double>(logical.x) / PANGO_SCALE, y - baseline);
            pango_cairo_show_layout(cr, layout);
        });
    }

    Owned<cairo_surface_t> surface_;
    Owned<cairo_t> cr_;
    Owned<PangoLayout> layout_;
    Rgb fill_;
    Rgb stroke_;
    std::string align_ = "start";
    std::string fontCss_;
    double fontWeight_ = 400;
    double fontSize_ = 10;
};

cairo_status_t appendPngBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The PNG file bytes of the drawing; empty when no surface can be had.
std::string renderDrawingToPng(const Drawing& drawing) {
    Replayer replayer;
    if (!replayer.run(drawing)) return {};
    cairo_surface_flush(replayer.surface());
    std::string png;
    if (cairo_surface_write_to_png_stream(replayer.surface(), appendPngBytes, &png) != CAIRO_STATUS_SUCCESS) {
        return {};
    }
    return png;
}

}  // namespace

std::string renderDrawingDataUri(const Drawing& drawing) {
    std::string png = renderDrawingToPng(drawing);
    if (png.empty()) return {};
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(png.data()), png.size());
    std::string uri = "data:image/png;base64,";
    uri += encoded;
    g_free(encoded);
    return uri;
}

}  // namespace corvana
