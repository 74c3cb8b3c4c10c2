#pragma once
// Reads back the PNG files of rendered drawings in tests: their size from the
// header, and their pixels at logical coordinates of a drawing at scale 2.
#include <cairo.h>
#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "output/drawing_render.h"

namespace corvana::png_test {

inline constexpr std::string_view DATA_URI_PREFIX = "data:image/png;base64,";

// The bytes of a data URI's base64 text; empty when the text is not a PNG
// data URI.
inline std::string bytesOfDataUri(const std::string& uri) {
    if (uri.rfind(DATA_URI_PREFIX, 0) != 0) return {};
    gsize length = 0;
    guchar* decoded = g_base64_decode(uri.c_str() + DATA_URI_PREFIX.size(), &length);
    std::string bytes(reinterpret_cast<const char*>(decoded), length);
    g_free(decoded);
    return bytes;
}

// The PNG file of a rendered drawing.
inline std::string renderedPng(const Drawing& drawing) { return bytesOfDataUri(renderDrawingDataUri(drawing)); }

// The width (at 16) or height (at 20) of a PNG file from its header.
inline std::uint32_t bigEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return v;
}

struct Rgb {
    int r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return os << text;
}

inline Rgb hex(const char* text) {
    unsigned long v = std::strtoul(text + 1, nullptr, 16);
    return {static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff), static_cast<int>(v & 0xff)};
}

// A decoded PNG, read at logical coordinates of a drawing at scale 2.
class Image {
public:
    explicit Image(const std::string& png) {
        struct Reader {
            const std::string* bytes;
            std::size_t at = 0;
        } reader{&png};
        auto read = [](void* closure, unsigned char* data, unsigned int length) -> cairo_status_t {
            auto* r = static_cast<Reader*>(closure);
            if (r->bytes->size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(data, r->bytes->data() + r->at, length);
            r->at += length;
            return CAIRO_STATUS_SUCCESS;
        };
        surface_.reset(cairo_image_surface_create_from_png_stream(read, &reader));
    }

    bool ok() const { return cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface_.get()); }
    int height() const { return cairo_image_surface_get_height(surface_.get()); }

    Rgb pixel(int px, int py) const {
        cairo_surface_flush(surface_.get());
        const unsigned char* data = cairo_image_surface_get_data(surface_.get());
        int stride = cairo_image_surface_get_stride(surface_.get());
        std::uint32_t argb;
        std::memcpy(&argb, data + py * stride + px * 4, 4);
        return {static_cast<int>((argb >> 16) & 0xff), static_cast<int>((argb >> 8) & 0xff),
                static_cast<int>(argb & 0xff)};
    }
    // The pixel at the centre of a logical point.
    Rgb at(double x, double y) const { return pixel(static_cast<int>(x * 2), static_cast<int>(y * 2)); }

    // Bounding box, in logical units, of the dark (text) pixels inside a
    // logical box; false when there are none.
    bool inkBox(double x0, double y0, double x1, double y1, double box[4]) const {
        bool any = false;
        for (int py = static_cast<int>(y0 * 2); py < static_cast<int>(y1 * 2); ++py) {
            for (int px = static_cast<int>(x0 * 2); px < static_cast<int>(x1 * 2); ++px) {
                Rgb c = pixel(px, py);
                if (c.r + c.g + c.b > 3 * 160) continue;
                double lx = px / 2.0, ly = py / 2.0;
                if (!any) {
                    box[0] = box[2] = lx;
                    box[1] = box[3] = ly;
                    any = true;
                }
                box[0] = std::min(box[0], lx);
                box[1] = std::min(box[1], ly);
                box[2] = std::max(box[2], lx + 0.5);
                box[3] = std::max(box[3], ly + 0.5);
            }
        }
        return any;
    }

private:
    struct Destroy {
        void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    };
    std::unique_ptr<cairo_surface_t, Destroy> surface_;
};

}  // namespace corvana::png_test
