// Shapes drawn into pixels: fills with both rules, strokes with their caps,
// anti-aliased edges, compositing and placement.
#include "svg/rasterizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "svg/parser.h"

namespace {

struct Pixels {
    int width, height;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * width + x) * 4];
    }
    uint8_t alpha(int x, int y) const { return at(x, y)[3]; }
};

Pixels draw(const std::string& svgText, int width, int height, svg::Placement placement = {}) {
    const auto parsed = svg::parse(svgText);
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    Pixels pixels{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, 0)};
    svg::Rasterizer rasterizer;
    std::string error;
    EXPECT_TRUE(rasterizer.rasterize(parsed.image, placement, pixels.rgba.data(), width, height,
                                     width * 4, &error));
    EXPECT_EQ(error, "");
    return pixels;
}

void expectColor(const Pixels& p, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const uint8_t* px = p.at(x, y);
    EXPECT_NEAR(px[0], r, 2) << x << "," << y;
    EXPECT_NEAR(px[1], g, 2) << x << "," << y;
    EXPECT_NEAR(px[2], b, 2) << x << "," << y;
    EXPECT_NEAR(px[3], a, 2) << x << "," << y;
}

TEST(SvgRaster, RedSquareIsRedInsideTransparentOutsideAndSoftAtItsEdge) {
    const Pixels p = draw(R"~(<svg width="40" height="40">
        <rect x="10.5" y="10" width="19" height="20" fill="red"/></svg>)~",
                          40, 40);
    expectColor(p, 20, 20, 255, 0, 0, 255);
    expectColor(p, 5, 5, 0, 0, 0, 0);
    expectColor(p, 35, 20, 0, 0, 0, 0);
    // The left edge runs through the middle of column 10: half covered, still red.
    EXPECT_NEAR(p.alpha(10, 20), 128, 3);
    EXPECT_EQ(p.at(10, 20)[0], 255);
    EXPECT_NEAR(p.alpha(29, 20), 128, 3);
    EXPECT_EQ(p.alpha(20, 9), 0);
    EXPECT_EQ(p.alpha(20, 10), 255);
}

TEST(SvgRaster, FillRules) {
    const char* square = R"~(<svg width="30" height="30"><path fill-rule="%s"
        d="M0 0h30v30h-30z M10 10h10v10h-10z"/></svg>)~";
    for (const char* rule : {"nonzero", "evenodd"}) {
        char text[256];
        std::snprintf(text, sizeof text, square, rule);
        const Pixels p = draw(text, 30, 30);
        EXPECT_EQ(p.alpha(5, 5), 255) << rule;
        EXPECT_EQ(p.alpha(15, 15), std::string(rule) == "evenodd" ? 0 : 255) << rule;
    }
}

TEST(SvgRaster, StrokesWithCapsAndJoins) {
    const char* line = R"~(<svg width="40" height="40"><line x1="10" y1="20" x2="30" y2="20"
        stroke="blue" stroke-width="4" stroke-linecap="%s"/></svg>)~";
    const struct {
        const char* cap;
        uint8_t pastEnd;  // alpha of the pixel just past the end of the line
    } caps[] = {{"butt", 0}, {"square", 255}, {"round", 255}};
    for (const auto& c : caps) {
        char text[256];
        std::snprintf(text, sizeof text, line, c.cap);
        const Pixels p = draw(text, 40, 40);
        expectColor(p, 20, 19, 0, 0, 255, 255);
        EXPECT_EQ(p.alpha(20, 23), 0) << c.cap;  // 2 px half width
        EXPECT_EQ(p.alpha(9, 20), c.pastEnd) << c.cap;
    }
    // A sharp corner: the miter reaches out beyond the bevel.
    const char* corner = R"~(<svg width="60" height="60"><polyline points="10,50 30,10 50,50"
        fill="none" stroke="black" stroke-width="6" stroke-linejoin="%s"/></svg>)~";
    char text[256];
    std::snprintf(text, sizeof text, corner, "miter");
    const Pixels miter = draw(text, 60, 60);
    std::snprintf(text, sizeof text, corner, "bevel");
    const Pixels bevel = draw(text, 60, 60);
    EXPECT_EQ(miter.alpha(30, 6), 255);
    EXPECT_EQ(bevel.alpha(30, 6), 0);
    EXPECT_EQ(bevel.alpha(30, 9), 255);
}

TEST(SvgRaster, CompositesInOrderWithOpacity) {
    const Pixels p = draw(R"~(<svg width="10" height="10"><rect width="10" height="10" fill="red"/>
        <rect width="10" height="5" fill="blue" fill-opacity="0.5"/>
        <rect y="5" width="10" height="5" fill="lime" opacity="0.5"/></svg>)~",
                          10, 10);
    expectColor(p, 5, 2, 128, 0, 127, 255);
    expectColor(p, 5, 7, 128, 127, 0, 255);
    // Alone on a transparent buffer, half-opaque paint stays straight colour.
    const Pixels alone = draw(
        R"~(<svg width="4" height="4"><rect width="4" height="4" fill="#00f8"/></svg>)~", 4, 4);
    expectColor(alone, 1, 1, 0, 0, 255, 0x88);
}

TEST(SvgRaster, PlacementScalesAndMovesTheImage) {
    svg::Placement placement;
    placement.scaleX = 10;
    placement.scaleY = 5;
    placement.offsetX = 2;
    const Pixels p = draw(R"~(<svg width="4" height="4"><rect x="1" y="1" width="2" height="2"
        fill="black"/></svg>)~",
                          42, 20, placement);
    EXPECT_EQ(p.alpha(11, 4), 0);
    EXPECT_EQ(p.alpha(12, 5), 255);
    EXPECT_EQ(p.alpha(31, 14), 255);
    EXPECT_EQ(p.alpha(32, 14), 0);
    EXPECT_EQ(p.alpha(31, 15), 0);
}

TEST(SvgRaster, InvisibleShapesAndSizesBelowOnePixel) {
    const Pixels hidden = draw(R"~(<svg width="4" height="4"><rect width="4" height="4"
        visibility="hidden"/><rect width="4" height="4" display="none"/></svg>)~",
                               4, 4);
    EXPECT_EQ(hidden.alpha(2, 2), 0);
    svg::Rasterizer rasterizer;
    uint8_t pixel[4] = {1, 2, 3, 4};
    std::string error;
    EXPECT_FALSE(rasterizer.rasterize({}, {}, pixel, 0, 1, 4, &error));
    EXPECT_FALSE(rasterizer.rasterize({}, {}, pixel, 1, 1, 3, &error));
    EXPECT_EQ(pixel[3], 4);  // untouched
    // Coordinates FreeType cannot take leave the shape out, not the image.
    const auto far = svg::parse(R"~(<svg width="4" height="4"><rect width="4" height="4"/>
        <rect x="1e9" width="4" height="4"/></svg>)~");
    std::vector<uint8_t> rgba(4 * 4 * 4, 0);
    EXPECT_TRUE(rasterizer.rasterize(far.image, {}, rgba.data(), 4, 4, 16, &error));
    EXPECT_EQ(error, "1 shape(s) could not be drawn");
    EXPECT_EQ(rgba[3], 255);
}

// The work of drawing counts each fill and each stroke by the pixels of its
// box within the picture, whatever the picture's own size.
TEST(SvgRasterWork, EachShapeCountsThePixelsItsBoxSpans) {
    struct Case {
        const char* shapes;  // in an image of 10 x 5 drawn into 100 x 50 pixels
        uint64_t work;
    };
    const Case cases[] = {
        {R"~(<rect width="10" height="5"/>)~", 5000},
        {R"~(<rect width="10" height="5"/><rect width="10" height="5"/>
             <rect width="10" height="5" fill="blue"/>)~",
         15000},
        // pixels 10 to 30 each way, a pixel more on every side for the soft edge
        {R"~(<rect x="1" y="1" width="2" height="2"/>)~", 22 * 22},
        // a stroke 2 pixels wide reaches out by its half width times the miter limit (4)
        {R"~(<line x1="0" y1="2.5" x2="10" y2="2.5" fill="none" stroke="red"
             stroke-width="0.2"/>)~",
         100 * 10},
        {R"~(<rect x="1" y="1" width="2" height="2" stroke="red" stroke-width="0.2"/>)~",
         22 * 22 + 30 * 30},
        // nothing drawn: outside the picture, without paint, hidden, or out of
        // the rasteriser's range
        {R"~(<rect x="20" width="10" height="5"/><rect width="10" height="5" fill="none"/>
             <rect width="10" height="5" visibility="hidden"/>
             <rect width="10" height="5" fill="red" fill-opacity="0"/>
             <rect x="1e9" width="10" height="5"/>)~",
         0},
    };
    svg::Placement placement;
    placement.scaleX = placement.scaleY = 10;
    for (const Case& c : cases) {
        const auto parsed =
            svg::parse(std::string(R"~(<svg width="10" height="5">)~") + c.shapes + "</svg>");
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        EXPECT_EQ(svg::rasterWork(parsed.image, placement, 100, 50), c.work) << c.shapes;
    }
}

}  // namespace
