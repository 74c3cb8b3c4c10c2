/*
 * Renders drawings to PNG bytes and to a data URI, then checks the results. The chart tests decode
 * the PNG with cairo into an Image and probe it at logical coordinates, which Image doubles to
 * reach pixels. Flat areas are compared by exact colour, while text is checked through the
 * bounding box of its dark pixels with tolerances, since glyph shapes depend on the font. Other
 * tests cover the PNG header, the base64 form and drawings that yield no surface.
 */
#include "reports/weekly/chart_render.h"

#include <cairo.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "reports/weekly/classification.h"

namespace corvana {
namespace {

constexpr std::string_view DATA_URI_PREFIX = "data:image/png;base64,";

// PNG stores integers with the most significant byte first: 00 00 07 08 gives 1800. The cast keeps
// bytes of 0x80 and above from being sign-extended, and at() throws when the text is too short.
std::uint32_t bigEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return v;
}

struct Rgb {
    int r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Lets GoogleTest print a mismatch as a colour. The buffer holds exactly "#", six digits and the
// terminator, so channels must lie in 0 to 255.
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return os << text;
}

// Skips the leading "#" and splits the number, so "#4472C4" gives 68, 114, 196. Upper and lower
// case digits read the same.
Rgb hex(const char* text) {
    unsigned long v = std::strtoul(text + 1, nullptr, 16);
    return {static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff), static_cast<int>(v & 0xff)};
}

// A decoded PNG, read at logical coordinates of a drawing at scale 2.
class Image {
public:
    // Cairo reads the whole stream inside this call, so the reader and the PNG text are needed
    // only until the constructor returns. A failed decode leaves a surface in an error state,
    // which ok() reports.
    explicit Image(const std::string& png) {
        struct Reader {
            const std::string* bytes;
            std::size_t at = 0;
        } reader{&png};
        // Cairo takes a plain function pointer, so the lambda captures nothing and gets its
        // position through the closure argument.
        auto read = [](void* closure, unsigned char* data, unsigned int length) -> cairo_status_t {
            auto* r = static_cast<Reader*>(closure);
            // The position never passes the size, so the subtraction cannot wrap. Empty or
            // truncated input ends as a read error.
            if (r->bytes->size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(data, r->bytes->data() + r->at, length);
            r->at += length;
            return CAIRO_STATUS_SUCCESS;
        };
        surface_.reset(cairo_image_surface_create_from_png_stream(read, &reader));
    }

    // Has to be asserted before any pixel is read, because an error surface has no pixel data.
    bool ok() const { return cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface_.get()); }
    int height() const { return cairo_image_surface_get_height(surface_.get()); }

    // Reads four bytes per pixel as one native-endian word with red in bits 16 to 23. Rows are
    // found through the stride, which may exceed width × 4. Alpha is ignored, which suits these
    // charts as they are painted on opaque white. Coordinates are not range-checked.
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
                // Keeps pixels whose channels average at most 160. The grey message colour
                // "#7d8796" sums to 410 and counts as ink, while grid lines sum to 706 and do not.
                // The bar blue sums to 378 and does count, so a box must stay clear of bars.
                if (c.r + c.g + c.b > 3 * 160) continue;
                double lx = px / 2.0, ly = py / 2.0;
                // The first dark pixel seeds the box, so the output stays untouched when there is
                // none.
                if (!any) {
                    box[0] = box[2] = lx;
                    box[1] = box[3] = ly;
                    any = true;
                }
                box[0] = std::min(box[0], lx);
                box[1] = std::min(box[1], ly);
                // A pixel is half a unit wide, so the right and bottom edges lie 0.5 beyond its
                // origin.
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

// Two counts above zero make the geometry easy to probe: 10 fills the 696 units and 5 gives 348,
// ending at 490. The other five rows stay without bars.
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

TEST(ChartRender, PngSizesFollowTheSurfaces) {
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
        std::string png = renderDrawingToPng(c.drawing);
        // The signature takes 8 bytes and the IHDR chunk 25, which makes 33. Its type stands at
        // 12, the width at 16 and the height at 20.
        ASSERT_GT(png.size(), 33u);
        EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ(png.substr(12, 4), "IHDR");
        EXPECT_EQ(bigEndian32(png, 16), c.width);
        EXPECT_EQ(bigEndian32(png, 20), c.height);
    }
}

TEST(ChartRender, DataUriCarriesThePngInBase64) {
    Drawing drawing = drawScorePieChart(pieReport(1, 1, 2));
    std::string uri = renderDrawingDataUri(drawing);
    ASSERT_EQ(uri.rfind(DATA_URI_PREFIX, 0), 0u);
    std::string encoded = uri.substr(DATA_URI_PREFIX.size());
    // Rules out line breaks and the URL variant of the alphabet.
    EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    gsize length = 0;
    guchar* decoded = g_base64_decode(encoded.c_str(), &length);
    // The length is passed explicitly because PNG data contains zero bytes. GLib allocated the
    // buffer, so g_free releases it once it has been copied.
    std::string bytes(reinterpret_cast<const char*>(decoded), length);
    g_free(decoded);
    // The drawing is rendered a second time here, so rendering must be repeatable byte for byte.
    EXPECT_EQ(bytes, renderDrawingToPng(drawing));
}

TEST(ChartRender, NoSurfaceGivesEmptyText) {
    const Drawing cases[] = {
        {},
        {{DrawOpKind::fillRect, "", {0, 0, 10, 10}}},  // never sized
        {{DrawOpKind::setSize, "", {0, 0}}},
        {{DrawOpKind::setSize, "", {1e9, 10}}},
    };
    for (const Drawing& drawing : cases) {
        EXPECT_EQ(renderDrawingToPng(drawing), "");
        // The URI must be wholly empty too, not a bare prefix with no data behind it.
        EXPECT_EQ(renderDrawingDataUri(drawing), "");
    }
}

TEST(ChartRender, BarChartPixels) {
    Image image(renderDrawingToPng(drawCategoryBarChart(barReport())));
    ASSERT_TRUE(image.ok());
    const Rgb white = hex("#ffffff");
    EXPECT_EQ(image.at(5, 5), white);
    EXPECT_EQ(image.at(880, 460), white);
    // Probes lie 12 units below a row's top, the middle of the 24-unit bar: 94 for row 0, 143 for
    // row 1 and 192 for row 2.
    EXPECT_EQ(image.at(500, 94), hex("#4472c4"));   // inside the full bar
    EXPECT_EQ(image.at(830, 94), hex("#4472c4"));
    EXPECT_EQ(image.at(300, 143), hex("#4472c4"));  // inside the half bar (142..490)
    EXPECT_EQ(image.at(600, 143), white);           // past its end, between grid lines
    EXPECT_EQ(image.at(500, 192), white);           // an empty row
    EXPECT_EQ(image.at(420.4, 200), hex("#e7ebf0"));  // a grid line
}

TEST(ChartRender, BarChartTextIsPlacedByAlignmentAndBaseline) {
    Image image(renderDrawingToPng(drawCategoryBarChart(barReport())));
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
    // The right edge of the ink is what alignment to the right fixes; the left edge varies with
    // the font.
    EXPECT_NEAR(box[2], 128, 2.5);
    EXPECT_GT(box[2] - box[0], 40);

    // The "0" of row 2 at x 151, sitting on the baseline 180 + 17.
    ASSERT_TRUE(image.inkBox(145, 180, 200, 210, box));
    EXPECT_NEAR(box[0], 151, 1.5);
    EXPECT_NEAR(box[3], 197, 1);
    EXPECT_LT(box[2] - box[0], 12);

    // The count of the full bar right of it: 838 + 9.
    ASSERT_TRUE(image.inkBox(840, 82, 900, 106, box));
    // The box starts at 840, just past the bar's end at 838, so that the blue is not taken for
    // ink.
    EXPECT_NEAR(box[0], 847, 1.5);
}

TEST(ChartRender, PieChartWedgeColours) {
    // 5:2, 4:1, 1:1: the right half, then the lower left and the upper left quarter.
    Image image(renderDrawingToPng(drawScorePieChart(pieReport(1, 1, 2))));
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(image.at(5, 5), hex("#ffffff"));
    // Y grows downwards, so this point lies slightly below three o'clock, inside the wedge from
    // -90° to 90°. The next two lie at 135° and 225°, the middle of their quarters.
    EXPECT_EQ(image.at(310 + 80, 245 + 10), hex("#4472C4"));
    EXPECT_EQ(image.at(310 - 60, 245 + 60), hex("#ED7D31"));
    EXPECT_EQ(image.at(310 - 60, 245 - 60), hex("#5B9BD5"));
    EXPECT_EQ(image.at(310, 245 - 80), hex("#ffffff"));  // white radius at twelve o'clock
    // The radius is 145 and half of the 3-unit outline adds 1.5, so 150 is clear of the disc.
    EXPECT_EQ(image.at(310 + 150, 245), hex("#ffffff"));  // outside the disc
    // Legend squares.
    EXPECT_EQ(image.at(544, 134), hex("#4472C4"));
    // Each probe is the centre of an 18-unit square. Scores 3 and 2 have no wedge here but keep
    // their squares.
    EXPECT_EQ(image.at(544, 184), hex("#ED7D31"));
    EXPECT_EQ(image.at(544, 234), hex("#A5A5A5"));
    EXPECT_EQ(image.at(544, 284), hex("#FFC000"));
    EXPECT_EQ(image.at(544, 334), hex("#5B9BD5"));
}

TEST(ChartRender, OnlyFivesGiveAFullDisc) {
    Image image(renderDrawingToPng(drawScorePieChart(pieReport(0, 0, 3))));
    ASSERT_TRUE(image.ok());
    const Rgb blue = hex("#4472C4");
    for (auto [dx, dy] : {std::pair{80, 10}, {-80, 10}, {10, 80}, {-60, -60}, {60, -60}}) {
        EXPECT_EQ(image.at(310 + dx, 245 + dy), blue) << dx << "," << dy;
    }
    // The single wedge still has its outline from the centre to twelve o'clock, so a white line
    // remains in the full disc. The points above avoid it.
    EXPECT_EQ(image.at(310, 245 - 80), hex("#ffffff"));
}

TEST(ChartRender, NoScoreGivesTheGreyRingAndItsMessage) {
    Image image(renderDrawingToPng(drawScorePieChart(pieReport(0, 0, 0))));
    ASSERT_TRUE(image.ok());
    const Rgb grey = hex("#dfe4ea");
    // The stroke covers radii 118 to 144: 131 is its middle, 120 and 142 lie just within its
    // edges, and 110 and 148 fall outside.
    EXPECT_EQ(image.at(310 + 131, 245), grey);
    EXPECT_EQ(image.at(310 - 131, 245), grey);
    EXPECT_EQ(image.at(310, 245 - 120), grey);
    EXPECT_EQ(image.at(310, 245 + 142), grey);
    EXPECT_EQ(image.at(310 + 110, 245), hex("#ffffff"));  // inside the ring
    EXPECT_EQ(image.at(310 + 148, 245), hex("#ffffff"));  // outside it
    double box[4];
    // Even the corners of this box are about 112 units from the centre, inside the ring's inner
    // edge, so only the message can supply ink.
    ASSERT_TRUE(image.inkBox(200, 225, 420, 265, box));
    EXPECT_NEAR((box[0] + box[2]) / 2, 310, 2);
    EXPECT_GT(box[2] - box[0], 70);  // six glyphs at 16 units
}

}  // namespace
}  // namespace corvana
