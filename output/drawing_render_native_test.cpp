/*
 * Renders small drawings to PNG data URIs and checks the result, first the encoding and header
 * bytes, then single pixels. The png_test helpers take the URI apart and decode the image, while
 * onWhite supplies an opaque background against which painted shapes stand out. Sampled pixels lie
 * well away from the edges of shapes, where smoothing could blend two colours.
 */
#include "output/drawing_render.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "test_support/png_image.h"

namespace corvana {
namespace {

using png_test::bigEndian32;
using png_test::bytesOfDataUri;
using png_test::DATA_URI_PREFIX;
using png_test::hex;
using png_test::Image;
using png_test::renderedPng;

// A white surface of the given size in pixels, followed by the operations.
Drawing onWhite(double width, double height, std::initializer_list<DrawOp> ops) {
    Drawing d = {
        {DrawOpKind::setSize, "", {width, height}},
        {DrawOpKind::fillStyle, "#ffffff", {}},
        {DrawOpKind::fillRect, "", {0, 0, width, height}},
    };
    // White is still the fill colour when these operations begin, so one that should show must set
    // its own colour first.
    d.insert(d.end(), ops);
    return d;
}

TEST(DrawingRender, DataUriCarriesAPngInBase64) {
    const Drawing drawing = onWhite(40, 20, {{DrawOpKind::fillStyle, "#4472c4", {}},
                                             {DrawOpKind::fillRect, "", {5, 5, 10, 10}},
                                             {DrawOpKind::fillText, "5分", {20, 15}}});
    const std::string uri = renderDrawingDataUri(drawing);
    ASSERT_EQ(uri.rfind(DATA_URI_PREFIX, 0), 0u);
    const std::string encoded = uri.substr(DATA_URI_PREFIX.size());
    EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    // Base64 writes groups of four characters, padded at the end.
    EXPECT_EQ(encoded.size() % 4, 0u);
    const std::string png = bytesOfDataUri(uri);
    // The signature takes 8 bytes, then the first chunk has 4 bytes of length, 4 of type, 4 of
    // width and 4 of height, which makes 24. The reads below rely on this.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    Image image(png);
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(image.width(), 40);
    EXPECT_EQ(image.height(), 20);
    // The rectangle covers 5 to 15 on both axes, so this point is inside it, and the text starts
    // further right at x 20.
    EXPECT_EQ(image.pixel(10, 10), hex("#4472c4"));
}

TEST(DrawingRender, NoSurfaceGivesEmptyText) {
    // An empty drawing never creates a surface, and a rectangle before any setSize is skipped. A
    // side of 0 is below the minimum of 1, and 1e9 is above the limit of 16384, so it is refused
    // before anything is allocated.
    const Drawing cases[] = {
        {},
        {{DrawOpKind::fillRect, "", {0, 0, 10, 10}}},  // never sized
        {{DrawOpKind::setSize, "", {0, 0}}},
        {{DrawOpKind::setSize, "", {1e9, 10}}},
    };
    for (const Drawing& drawing : cases) EXPECT_EQ(renderDrawingDataUri(drawing), "");
}

// A second setSize starts afresh: the PNG has its size, and the earlier
// scale no longer applies.
TEST(DrawingRender, SetSizeStartsAFreshSurface) {
    const Drawing drawing = {
        {DrawOpKind::setSize, "", {10, 10}},
        {DrawOpKind::scale, "", {4, 4}},
        {DrawOpKind::setSize, "", {30, 20}},
        {DrawOpKind::fillStyle, "#ff0000", {}},
        {DrawOpKind::fillRect, "", {0, 0, 5, 5}},
    };
    const std::string png = renderedPng(drawing);
    ASSERT_GT(png.size(), 24u);
    // The width is at byte 16 of the file and the height at byte 20, both big-endian.
    EXPECT_EQ(bigEndian32(png, 16), 30u);
    EXPECT_EQ(bigEndian32(png, 20), 20u);
    Image image(png);
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(image.pixel(2, 2), hex("#ff0000"));
    // With the earlier scale of 4 still in force, the 5 by 5 rectangle would reach 20 pixels and
    // cover this point.
    EXPECT_NE(image.pixel(12, 12), hex("#ff0000"));
}

// Colours stay in force until changed; one that a canvas cannot read leaves
// the colour as it was; "#rgb" reads as "#rrggbb".
TEST(DrawingRender, FillColoursAsACanvasReadsThem) {
    Image image(renderedPng(onWhite(40, 10, {
                                                       {DrawOpKind::fillStyle, "#f00", {}},
                                                       {DrawOpKind::fillRect, "", {0, 0, 10, 10}},
                                                       {DrawOpKind::fillStyle, "blue", {}},
                                                       {DrawOpKind::fillRect, "", {10, 0, 10, 10}},
                                                       {DrawOpKind::fillStyle, "#00ff00", {}},
                                                       {DrawOpKind::fillRect, "", {20, 0, 10, 10}},
                                                   })));
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(image.pixel(5, 5), hex("#ff0000"));
    // The name "blue" is not a colour the replay reads, so the second rectangle is still red.
    EXPECT_EQ(image.pixel(15, 5), hex("#ff0000"));
    EXPECT_EQ(image.pixel(25, 5), hex("#00ff00"));
    // No rectangle after the background reaches past x 30, so this stays white.
    EXPECT_EQ(image.pixel(35, 5), hex("#ffffff"));
}

// A rectangle drawn between building a path and filling it leaves the path
// alone; scale applies to everything after it.
TEST(DrawingRender, RectanglesLeaveThePathAloneAndScaleApplies) {
    // The path is built before the rectangle and filled after it. If fillRect dropped the path,
    // the triangle would be missing; the sampled points tell the two shapes apart.
    Image image(renderedPng(onWhite(40, 40, {
                                                       {DrawOpKind::scale, "", {2, 2}},
                                                       {DrawOpKind::beginPath, "", {}},
                                                       {DrawOpKind::moveTo, "", {0, 0}},
                                                       {DrawOpKind::lineTo, "", {10, 0}},
                                                       {DrawOpKind::lineTo, "", {0, 10}},
                                                       {DrawOpKind::closePath, "", {}},
                                                       {DrawOpKind::fillStyle, "#0000ff", {}},
                                                       {DrawOpKind::fillRect, "", {15, 15, 5, 5}},
                                                       {DrawOpKind::fill, "", {}},
                                                   })));
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(image.pixel(3, 3), hex("#0000ff"));    // inside the triangle, scaled to 20 pixels
    EXPECT_EQ(image.pixel(35, 35), hex("#0000ff"));  // inside the rectangle, scaled to 30..40
    // The long side runs where x + y is 20 in pixels, and here the sum is 30.
    EXPECT_EQ(image.pixel(25, 5), hex("#ffffff"));   // beyond the triangle's long side
    // The scaled rectangle starts at 30, so this point lies between the two shapes and belongs to
    // neither.
    EXPECT_EQ(image.pixel(25, 25), hex("#ffffff"));
}

}  // namespace
}  // namespace corvana
