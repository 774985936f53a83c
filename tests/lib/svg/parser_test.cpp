// SVG texts read into shapes: each element kind, paint and its inheritance,
// transforms, the viewport, and texts that make nothing.
#include "svg/parser.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <limits>
#include <set>
#include <string>

#include "support/temp_dir.h"
#include "svg/path_builder.h"

using svg::FillRule;
using svg::packColor;
using svg::Paint;
using svg::PaintType;

namespace {

// Axis-aligned box around every point of a shape, in the coordinates the parser outputs.
struct Bounds {
    float minX, minY, maxX, maxY;
};

// Scans every point of every path, control points included, so curves are boxed by their control
// polygon. In "quadratic and smooth curves", T reflects the control (10,20) about (20,0) to
// (30,-20), and its cubic controls sit two thirds of the way there, at y = -40/3. With no points
// the box stays inverted, with max below min.
Bounds boundsOf(const svg::Shape& shape) {
    Bounds b{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
             std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    for (const auto& path : shape.paths) {
        for (const auto& p : path.points) {
            b.minX = std::min(b.minX, p.x);
            b.minY = std::min(b.minY, p.y);
            b.maxX = std::max(b.maxX, p.x);
            b.maxY = std::max(b.maxY, p.y);
        }
    }
    return b;
}

// packColor takes red, green, blue, then alpha, as the values below read.
constexpr uint32_t BLACK = packColor(0, 0, 0, 255);
constexpr uint32_t RED = packColor(255, 0, 0, 255);
constexpr uint32_t BLUE = packColor(0, 0, 255, 255);
// The default Paint is the "no paint" value that unfilled or unstroked shapes are compared
// against.
const Paint NONE{};

Paint color(uint32_t c) {
    return {PaintType::Color, c};
}

// One element and the single shape it must yield. strokeWidth is 0 wherever stroke is NONE, and 1
// when a stroke colour comes without a width.
struct ShapeCase {
    const char* what;
    const char* body;  // inside <svg width="100" height="100">
    Paint fill;
    Paint stroke;
    float strokeWidth;
    Bounds bounds;
    size_t points;  // of the first path; 0: not checked
    bool closed;
};

// Transforms apply right to left onto points: translate(10,20) scale(2) maps (5,5) to (20,30);
// rotate(90 10 0) turns the corner (20,0) to (10,10) and (10,2) to (8,0); matrix(2 0 0 3 4 5) maps
// (1,1) to (6,8); skewX(45) adds y to x, so (10,10) goes to (20,10).
TEST(SvgParse, EachShapeKindWithItsPaintAndOutline) {
    // Point counts are one start point plus three per cubic segment. A rect is 1 + 4*3 = 13, and a
    // rounded rect adds four corners for 25. A three-point polygon closes with a third edge for
    // 10, and the semicircle is two segments for 7. In "packed flags", "01100" reads as flag 0,
    // flag 1 and 100. A radius of 1 over a chord of 20 grows to 10, so that arc reaches y = 10.
    // Opacity 0.5 gives alpha 255 * 0.5 rounded to 128, on fill and stroke alike.
    const ShapeCase cases[] = {
        {"rect",
         R"~(<rect x="10" y="5" width="20" height="10" fill="red"/>)~",
         color(RED),
         NONE,
         0,
         {10, 5, 30, 15},
         13,
         true},
        {"rounded rect",
         R"~(<rect x="10" y="5" width="20" height="10" rx="3"/>)~",
         color(BLACK),
         NONE,
         0,
         {10, 5, 30, 15},
         25,
         true},
        {"rx larger than half the side",
         R"~(<rect width="20" height="10" ry="50"/>)~",
         color(BLACK),
         NONE,
         0,
         {0, 0, 20, 10},
         25,
         true},
        {"circle",
         R"~(<circle cx="50" cy="40" r="10" fill="none" stroke="#00f" stroke-width="2"/>)~",
         NONE,
         color(BLUE),
         2,
         {40, 30, 60, 50},
         13,
         true},
        {"ellipse",
         R"~(<ellipse cx="50" cy="50" rx="20" ry="10"/>)~",
         color(BLACK),
         NONE,
         0,
         {30, 40, 70, 60},
         13,
         true},
        {"line",
         R"~(<line x1="1" y1="2" x2="11" y2="22" stroke="red"/>)~",
         color(BLACK),
         color(RED),
         1,
         {1, 2, 11, 22},
         4,
         false},
        {"polyline",
         R"~(<polyline points="0,0 10,0 10 10" fill="none" stroke="red"/>)~",
         NONE,
         color(RED),
         1,
         {0, 0, 10, 10},
         7,
         false},
        {"polygon",
         R"~(<polygon points="0,0 10,0 10,10"/>)~",
         color(BLACK),
         NONE,
         0,
         {0, 0, 10, 10},
         10,
         true},
        {"semicircle arc",
         R"~(<path d="M0 50 A50 50 0 0 1 100 50"/>)~",
         color(BLACK),
         NONE,
         0,
         {0, 0, 100, 50},
         7,
         false},
        {"relative arc with packed flags",
         R"~(<path d="m0 50a50 50 0 01100 0z"/>)~",
         color(BLACK),
         NONE,
         0,
         {0, 0, 100, 50},
         0,
         true},
        {"arc radii too small are scaled up",
         R"~(<path d="M0 0 A1 1 0 0 0 20 0"/>)~",
         color(BLACK),
         NONE,
         0,
         {0, 0, 20, 10},
         7,
         false},
        {"quadratic and smooth curves",
         R"~(<path d="M0 0 Q10 20 20 0 T40 0 S60 20 60 0"/>)~",
         color(BLACK),
         NONE,
         0,
         {0, -40.0f / 3, 60, 20},
         10,
         false},
        {"relative lines",
         R"~(<path d="m10 10 h10 v10 h-10 z"/>)~",
         color(BLACK),
         NONE,
         0,
         {10, 10, 20, 20},
         13,
         true},
        {"stroke width 0 turns the stroke off",
         R"~(<rect width="5" height="5" stroke="red"
         stroke-width="0"/>)~",
         color(BLACK),
         NONE,
         0,
         {0, 0, 5, 5},
         0,
         true},
        {"translate and scale",
         R"~(<rect width="5" height="5" transform="translate(10,20) scale(2)"/>)~",
         color(BLACK),
         NONE,
         0,
         {10, 20, 20, 30},
         0,
         true},
        {"rotate about a centre",
         R"~(<rect x="10" width="10" height="2" transform="rotate(90 10 0)"/>)~",
         color(BLACK),
         NONE,
         0,
         {8, 0, 10, 10},
         0,
         true},
        {"matrix",
         R"~(<rect width="1" height="1" transform="matrix(2 0 0 3 4 5)"/>)~",
         color(BLACK),
         NONE,
         0,
         {4, 5, 6, 8},
         0,
         true},
        {"skewX",
         R"~(<rect width="10" height="10" transform="skewX(45)"/>)~",
         color(BLACK),
         NONE,
         0,
         {0, 0, 20, 10},
         0,
         true},
        {"skewY",
         R"~(<rect width="10" height="10" transform="skewY(45)"/>)~",
         color(BLACK),
         NONE,
         0,
         {0, 0, 10, 20},
         0,
         true},
        {"stroke width scales with the transform",
         R"~(<g transform="scale(3)"><line x2="10" stroke="red" stroke-width="2"/></g>)~",
         color(BLACK),
         color(RED),
         6,
         {0, 0, 30, 0},
         0,
         false},
        {"nested groups pass paint, width and opacity down",
         R"~(<g fill="lime" stroke="blue" stroke-width="3" transform="translate(5,0)">
              <g opacity="0.5"><rect width="10" height="10"/></g></g>)~",
         color(packColor(0, 255, 0, 128)),
         color(packColor(0, 0, 255, 128)),
         3,
         {5, 0, 15, 10},
         0,
         true},
        {"the style attribute wins over attributes",
         R"~(<rect width="1" height="1" fill="red" style="fill: #00ff00; fill-opacity: .5;
            stroke:blue !important"/>)~",
         color(packColor(0, 255, 0, 128)),
         color(BLUE),
         1,
         {0, 0, 1, 1},
         0,
         true},
        {"inherit keeps the parent's value",
         R"~(<g fill="red"><rect width="1" height="1"
         fill="inherit"/></g>)~",
         color(RED),
         NONE,
         0,
         {0, 0, 1, 1},
         0,
         true},
        {"hsl",
         R"~(<rect width="1" height="1" fill="hsl(120, 100%, 50%)"/>)~",
         color(packColor(0, 255, 0, 255)),
         NONE,
         0,
         {0, 0, 1, 1},
         0,
         true},
        {"rgb percentages and alpha",
         R"~(<rect width="1" height="1" fill="rgb(100% 0% 0% / 50%)"/>)~",
         color(packColor(255, 0, 0, 128)),
         NONE,
         0,
         {0, 0, 1, 1},
         0,
         true},
        {"short hex with alpha",
         R"~(<rect width="1" height="1" fill="#0F08"/>)~",
         color(packColor(0, 255, 0, 0x88)),
         NONE,
         0,
         {0, 0, 1, 1},
         0,
         true},
        {"colour name in capitals",
         R"~(<rect width="1" height="1" fill="RebeccaPurple"/>)~",
         color(packColor(102, 51, 153, 255)),
         NONE,
         0,
         {0, 0, 1, 1},
         0,
         true},
        {"currentColor",
         R"~(<g color="purple"><rect width="1" height="1" fill="currentColor"/></g>)~",
         color(packColor(128, 0, 128, 255)),
         NONE,
         0,
         {0, 0, 1, 1},
         0,
         true},
        {"an unknown colour keeps the inherited one",
         R"~(<rect width="1" height="1" fill="nocolour"/>)~",
         color(BLACK),
         NONE,
         0,
         {0, 0, 1, 1},
         0,
         true},
        {"linear gradient: its first stop",
         R"~(<defs><linearGradient id="g"><stop offset="0" stop-color="#123456" stop-opacity="0.5"/>
            <stop offset="1" stop-color="red"/></linearGradient></defs>
            <rect width="1" height="1" fill="url(#g)"/>)~",
         {PaintType::LinearGradient, packColor(0x12, 0x34, 0x56, 128)},
         NONE,
         0,
         {0, 0, 1, 1},
         0,
         true},
        {"radial gradient taking the stops it refers to",
         R"~(<linearGradient id="a"><stop style="stop-color: blue"/></linearGradient>
            <radialGradient id="b" xlink:href="#a"/><rect width="1" height="1" stroke="url('#b')"
            fill="none"/>)~",
         NONE,
         {PaintType::RadialGradient, BLUE},
         1,
         {0, 0, 1, 1},
         0,
         true},
        {"a missing gradient falls back",
         R"~(<rect width="1" height="1" fill="url(#none) red"/>)~",
         color(RED),
         NONE,
         0,
         {0, 0, 1, 1},
         0,
         true},
        {"a missing gradient without fallback paints nothing",
         R"~(<rect width="1" height="1" fill="url(#none)"/>)~",
         NONE,
         NONE,
         0,
         {0, 0, 1, 1},
         0,
         true},
    };
    // Each body sits in a 100 by 100 svg with no viewBox, so the expected bounds are user
    // coordinates after the element's own transform. The xlink namespace is declared so the radial
    // gradient's xlink:href is a namespaced attribute.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = svg::parse(std::string(R"~(<svg xmlns="http://www.w3.org/2000/svg"
            xmlns:xlink="http://www.w3.org/1999/xlink" width="100" height="100">)~") +
                                       c.body + "</svg>");
        ASSERT_TRUE(result.ok()) << result.error;
        // Each case must yield exactly one shape, so gradients, defs and groups produce none of
        // their own.
        ASSERT_EQ(result.image.shapes.size(), 1u);
        const svg::Shape& shape = result.image.shapes[0];
        EXPECT_TRUE(shape.visible);
        EXPECT_EQ(shape.fill.type, c.fill.type);
        EXPECT_EQ(shape.fill.color, c.fill.color) << std::hex << shape.fill.color;
        EXPECT_EQ(shape.stroke.type, c.stroke.type);
        EXPECT_EQ(shape.stroke.color, c.stroke.color) << std::hex << shape.stroke.color;
        // Compared with a tolerance because widths come out of transforms, e.g. scale(3) times 2
        // gives 6.
        EXPECT_NEAR(shape.strokeWidth, c.strokeWidth, 1e-4);
        ASSERT_FALSE(shape.paths.empty());
        EXPECT_EQ(shape.paths[0].closed, c.closed);
        // Each path is its start point followed by groups of two controls and an end point, so its
        // size is 1 mod 3.
        for (const auto& path : shape.paths) EXPECT_EQ(path.points.size() % 3, 1u);
        if (c.points != 0) {
            EXPECT_EQ(shape.paths[0].points.size(), c.points);
        }
        // Bounds are checked to 1e-3 because curves, rotations and skews yield inexact floats.
        const Bounds b = boundsOf(shape);
        EXPECT_NEAR(b.minX, c.bounds.minX, 1e-3);
        EXPECT_NEAR(b.minY, c.bounds.minY, 1e-3);
        EXPECT_NEAR(b.maxX, c.bounds.maxX, 1e-3);
        EXPECT_NEAR(b.maxY, c.bounds.maxY, 1e-3);
    }
}

TEST(SvgParse, PathDataKeepsSubpathsAndStopsAtAnError) {
    // "10 10" after "L10 0" repeats L implicitly. X is no command, so reading stops there and
    // keeps the subpaths already built, "M50 50 L60 60" among them.
    const auto paths = svg::parsePathData("M0 0 L10 0 10 10Z m20 0 l5 5 M50 50 L60 60 X 70 70");
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_TRUE(paths[0].closed);
    EXPECT_EQ(paths[0].points.size(), 10u);  // two lines and the closing line
    // After z the next subpath starts where the closed one did.
    EXPECT_EQ(paths[1].points[0], (svg::Point{20, 0}));
    EXPECT_FALSE(paths[1].closed);
    // The last point of the third subpath is the end of the line just before the bad command.
    EXPECT_EQ(paths[2].points.back(), (svg::Point{60, 60}));
    // A lone move makes no subpath; "1.5.5" is two numbers; exponents.
    EXPECT_TRUE(svg::parsePathData("M5 5").empty());
    // "1.5.5" splits at the second dot into 1.5 and .5. In "1e1-2e0" the minus after an exponent
    // starts a new number, giving 10 and -2.
    const auto packed = svg::parsePathData("M1.5.5L1e1-2e0");
    ASSERT_EQ(packed.size(), 1u);
    EXPECT_EQ(packed[0].points[0], (svg::Point{1.5f, 0.5f}));
    // Index 3 is the end of the first segment: a line is stored as a cubic with points 1 and 2 as
    // its controls.
    EXPECT_EQ(packed[0].points[3], (svg::Point{10, -2}));
}

TEST(SvgParse, VisibilityEvenOddAndDocumentOrder) {
    // Hidden shapes are still returned, with visible false. Text, image and the clipPath contents
    // yield no shapes, which leaves five.
    const auto result = svg::parse(R"~(<svg width="10" height="10">
        <rect id="a" width="1" height="1" display="none"/>
        <g visibility="hidden"><rect id="b" width="1" height="1"/>
          <rect id="c" width="1" height="1" visibility="visible"/></g>
        <g style="display:none"><rect id="d" width="1" height="1" display="inline"/></g>
        <path id="e" d="M0 0h10v10h-10z M2 2h6v6h-6z" fill-rule="evenodd"/>
        <text x="1" y="1">skipped</text><image href="x.png" width="5" height="5"/>
        <clipPath><rect width="1" height="1"/></clipPath></svg>)~");
    ASSERT_TRUE(result.ok()) << result.error;
    const auto& shapes = result.image.shapes;
    ASSERT_EQ(shapes.size(), 5u);
    const char* ids[] = {"a", "b", "c", "d", "e"};
    // c shows that a child can turn visibility back on inside a hidden group. d shows that display
    // none on a group hides its children whatever their own display says.
    const bool visible[] = {false, false, true, false, true};
    for (size_t i = 0; i < shapes.size(); ++i) {
        EXPECT_EQ(shapes[i].id, ids[i]);
        EXPECT_EQ(shapes[i].visible, visible[i]) << ids[i];
    }
    EXPECT_EQ(shapes[4].fillRule, FillRule::EvenOdd);
    // The inner square stays its own subpath, for the even-odd rule to cut out.
    EXPECT_EQ(shapes[4].paths.size(), 2u);
    // Without fill-rule the default is non-zero.
    EXPECT_EQ(shapes[0].fillRule, FillRule::NonZero);
}

// What the drawing leaves out is named by kind, each once; what changes
// nothing drawn, what it draws, and what belongs to another vocabulary is not.
TEST(SvgParse, NamesTheKindsOfElementLeftOut) {
    const struct {
        const char* body;  // inside the svg
        // It is a set, so a kind met twice, like text in the fourth case, is named once, in sorted
        // order.
        std::set<std::string> leftOut;
    } cases[] = {
        {"<rect width='1' height='1'/><g><path d='M0 0h1'/></g>", {}},
        {"<title>t</title><desc>d</desc><metadata><x/></metadata>", {}},
        {"<linearGradient id='g'><stop offset='0'/></linearGradient>"
         "<rect width='1' height='1' fill='url(#g)'/>",
         {}},
        {"<text>a</text><g><text>b<tspan>c</tspan></text><image href='x.png'/></g>",
         {"image", "text"}},
        {"<a><switch><use href='#r'/></switch></a><svg x='1'><text>n</text></svg>",
         {"text", "use"}},
        // The content of defs is drawn only where it is referred to.
        {"<defs><rect id='r' width='1' height='1'/><radialGradient id='g'/>"
         "<g><clipPath id='c'><rect width='1' height='1'/></clipPath></g><mask id='m'/></defs>",
         {"clipPath", "mask"}},
        {"<style>rect { fill: red }</style><symbol id='s'/><marker id='k'/><pattern id='p'/>",
         {"marker", "pattern", "style", "symbol"}},
        // Shapes keep their own children (animations) to themselves.
        {"<rect width='1' height='1'><animate attributeName='x'/></rect>", {}},
        {"<e:namedview xmlns:e='urn:editor'/><s:text xmlns:s='http://www.w3.org/2000/svg'/>",
         {"text"}},
    };
    // The last case shows that an element in another namespace is ignored, while an s: prefix
    // bound to SVG's namespace still counts as SVG's text.
    for (const auto& c : cases) {
        const std::string text =
            std::string("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>") +
            c.body + "</svg>";
        const auto result = svg::parse(text);
        ASSERT_TRUE(result.ok()) << result.error << text;
        // leftOut is compared whole, so an unexpected kind fails as surely as a missing one.
        EXPECT_EQ(result.leftOut, c.leftOut) << text;
    }
    // Without a namespace (as in HTML) the names are SVG's all the same.
    EXPECT_EQ(svg::parse("<svg><text>a</text></svg>").leftOut, std::set<std::string>{"text"});
}

TEST(SvgParse, SizeFromAttributesViewBoxOrShapes) {
    const struct {
        const char* svg;
        float width, height;
        // Expected box of the one shape in output units, after the viewBox is mapped onto width
        // and height.
        Bounds firstShape;
    } cases[] = {
        {R"~(<svg width="200" height="100" viewBox="0 0 20 10"><rect width="20" height="10"/></svg>)~",
         200,
         100,
         {0, 0, 200, 100}},
        // meet: scaled to fit and centred.
        {R"~(<svg width="200" height="200" viewBox="0 0 10 20"><rect width="10" height="20"/></svg>)~",
         200,
         200,
         {50, 0, 150, 200}},
        {R"~(<svg width="200" height="200" viewBox="0 0 10 20" preserveAspectRatio="none">
            <rect width="10" height="20"/></svg>)~",
         200,
         200,
         {0, 0, 200, 200}},
        {R"~(<svg viewBox="5 5 10 20"><rect x="5" y="5" width="10" height="20"/></svg>)~",
         10,
         20,
         {0, 0, 10, 20}},
        {R"~(<svg width="20mm" viewBox="0 0 10 10"><rect width="10" height="10"/></svg>)~",
         75.590553f,
         75.590553f,
         {0, 0, 75.590553f, 75.590553f}},
        // Neither size nor viewBox: the shapes' extent, moved to the origin.
        {R"~(<svg><rect x="10" y="10" width="30" height="20"/></svg>)~", 30, 20, {0, 0, 30, 20}},
        {R"~(<svg width="-5" height="10"><rect width="1" height="1"/></svg>)~",
         -5,
         10,
         {0, 0, 1, 1}},
    };
    // A 20x10 viewBox in 200x100 scales by 10 both ways. A 10x20 viewBox in 200x200 meets at scale
    // 10, giving 100x200 centred at x = 50. With preserveAspectRatio none the scales are 20 and
    // 10. A viewBox alone sets the size and shifts its origin (5,5) to (0,0). 20mm is 20 * 96 /
    // 25.4 = 75.59 pixels, and the missing height comes out the same beside a square viewBox. A
    // negative width is kept as given, and the shape is left unscaled.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.svg);
        const auto result = svg::parse(c.svg);
        ASSERT_TRUE(result.ok()) << result.error;
        EXPECT_NEAR(result.image.width, c.width, 1e-3);
        EXPECT_NEAR(result.image.height, c.height, 1e-3);
        ASSERT_EQ(result.image.shapes.size(), 1u);
        const Bounds b = boundsOf(result.image.shapes[0]);
        EXPECT_NEAR(b.minX, c.firstShape.minX, 1e-3);
        EXPECT_NEAR(b.minY, c.firstShape.minY, 1e-3);
        EXPECT_NEAR(b.maxX, c.firstShape.maxX, 1e-3);
        EXPECT_NEAR(b.maxY, c.firstShape.maxY, 1e-3);
    }
    // An empty root still parses: size 0 and no shapes, not an error.
    const auto empty = svg::parse("<svg/>");
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.image.width, 0);
    EXPECT_TRUE(empty.image.shapes.empty());
}

TEST(SvgParse, TextThatIsNotSvgMakesNothing) {
    // An unclosed element, empty text, a truncated tag, plain text, a root other than svg, and a
    // second root after a valid one each fail. A failure carries no partial shapes.
    for (const char* text : {"<svg><rect width='1' height='1'></svg>", "", "<svg", "not xml",
                             "<html><rect width='1' height='1'/></html>",
                             "<svg><rect width='1' height='1'/></svg><svg/>"}) {
        const auto result = svg::parse(text);
        EXPECT_FALSE(result.ok()) << text;
        EXPECT_TRUE(result.image.shapes.empty()) << text;
    }
    EXPECT_NE(svg::parse("<svg><rect></svg>").error.find("line 1"), std::string::npos);
}

// Files named by a DOCTYPE or an entity are FIFOs without a writer: opening
// one would block, so a parse that returns has opened neither.
TEST(SvgParse, ExternalEntitiesAndDtdsAreNeitherFetchedNorExpanded) {
    testsupport::TempDir dir;
    const std::string dtd = dir.file("defs.dtd");
    const std::string entity = dir.file("shape.xml");
    // mkfifo makes a named pipe; opening it for reading blocks until a writer opens it.
    ASSERT_EQ(mkfifo(dtd.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(entity.c_str(), 0600), 0);
    // In order: an external general entity used in content, an external DTD subset, an external
    // parameter entity expanded in the internal subset, and an internal entity whose value is
    // markup.
    const std::string texts[] = {
        "<!DOCTYPE svg [<!ENTITY ext SYSTEM \"file://" + entity +
            "\">]><svg width=\"1\" height=\"1\">&ext;</svg>",
        "<!DOCTYPE svg SYSTEM \"file://" + dtd + "\"><svg width=\"1\" height=\"1\">&r;</svg>",
        "<!DOCTYPE svg [<!ENTITY % p SYSTEM \"file://" + dtd +
            "\"> %p;]><svg width=\"1\" height=\"1\"/>",
        // Internal entities are not expanded into elements either.
        "<!DOCTYPE svg [<!ENTITY r \"<rect width='1' height='1'/>\">]><svg>&r;</svg>",
    };
    for (const std::string& text : texts) {
        // The parse runs on its own thread, so a blocked open stalls that thread rather than the
        // test.
        auto parsed = std::async(std::launch::async, [&text] { return svg::parse(text); });
        // A parser that opened the FIFO would wait for ever: the bound only tells that.
        if (parsed.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            // Unblock the reader so that the test can end, then fail.
            for (const std::string& fifo : {dtd, entity}) {
                // A non-blocking write open succeeds only while a reader waits, and that releases
                // the reader's open; closing right away gives it end of file. With no reader the
                // open fails and is skipped.
                const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) close(fd);
            }
            ADD_FAILURE() << "the parser opened a file named in the text: " << text;
            // The thread refers to text, so the loop waits for the parse to return before text
            // changes.
            parsed.wait();
            continue;
        }
        // No case may draw anything: neither external content nor markup from an internal entity
        // becomes a shape.
        EXPECT_TRUE(parsed.get().image.shapes.empty()) << text;
    }
}

TEST(SvgParse, EntityAmplificationIsRefusedQuickly) {
    // a0 is ten bytes, and each later entity is ten references to the one before, so a9 expands to
    // 10^10 bytes.
    std::string text = "<!DOCTYPE svg [<!ENTITY a0 \"aaaaaaaaaa\">";
    for (int i = 1; i < 10; ++i) {
        const std::string previous = "&a" + std::to_string(i - 1) + ";";
        std::string value;
        for (int k = 0; k < 10; ++k) value += previous;
        text += "<!ENTITY a" + std::to_string(i) + " \"" + value + "\">";
    }
    text += "]><svg><rect width=\"1\" height=\"1\" id=\"&a9;\"/></svg>";
    const auto start = std::chrono::steady_clock::now();
    const auto result = svg::parse(text);
    // Expanded, the entities would take ten billion bytes: the bound only
    // tells a refusal from that.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    // The text must be refused, not cut short, and must leave no shapes.
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.image.shapes.empty());
}

}  // namespace
