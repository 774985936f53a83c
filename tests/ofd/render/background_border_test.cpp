// Backgrounds and borders through the render walk: what each declaration
// draws, where, and what draws nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/dom.h"
#include "layout/layout_fixture.h"
#include "ofd/model/document.h"
#include "ofd/model/ofd_root.h"
#include "ofd/model/path_object.h"
#include "ofd/render/border_builder.h"
#include "render/render_fixture.h"

using layouttest::elementById;
using rendertest::render;

namespace {

// Pairs a path with the draw-order key it was stored under in its page's object map. Tests use
// this key to check layering: the background is DRAW_ORDER_BACK and the border is
// DRAW_ORDER_FRONT.
struct Drawn {
    int drawOrder;
    const PathObject* path;
};

// The path objects of every page, page by page, in the order they are written.
std::vector<Drawn> pathsOf(const rendertest::Rendered& r) {
    // Objects of any other kind, such as text, fail the dynamic_cast and are skipped. Each page's
    // objects are keyed by draw order, so within a page lower orders come first, and equal orders
    // keep the order they were added in.
    std::vector<Drawn> paths;
    for (const auto& [index, page] : r.document().pages) {
        for (const auto& [order, object] : page->objects) {
            if (const auto* path = dynamic_cast<const PathObject*>(object.get())) {
                paths.push_back({order, path});
            }
        }
    }
    return paths;
}

// joinCommands appends to the string it is given, so the tests compare the whole command text,
// including its trailing space.
std::string commandText(const Path& path) {
    std::string text;
    path.joinCommands(text);
    return text;
}

// One element on an A4 page with margins of 10: its box is 10 10 100 50.
std::string page(const std::string& style, const std::string& content = "") {
    // The style is appended after the width and height, so a case may override them; the content
    // becomes the div's only child.
    return "<html style=\"padding: 10mm\"><body><div id=\"e\" style=\"width: 100mm; height: "
           "50mm; " +
           style + "\">" + content + "</div></body></html>";
}

// EXPECT_FLOAT_EQ allows a few units in the last place, so halves such as 8.5 or 59.5 must come
// out exactly.
void expectBox(const Box& box, float x, float y, float width, float height) {
    EXPECT_FLOAT_EQ(box.x, x);
    EXPECT_FLOAT_EQ(box.y, y);
    EXPECT_FLOAT_EQ(box.width, width);
    EXPECT_FLOAT_EQ(box.height, height);
}

TEST(Backgrounds, FillCoversTheElementBox) {
    const auto r = render(page("background-color: #ff8000; border: 2mm solid blue", "text"));
    const std::vector<Drawn> paths = pathsOf(r);
    // ASSERT rather than EXPECT: the indexing below would read past the vector if fewer paths were
    // found.
    ASSERT_EQ(paths.size(), 2u);  // the background and the outline
    const Drawn& background = paths[0];
    EXPECT_EQ(background.drawOrder, DRAW_ORDER_BACK);
    // The border widths are not part of the box: the fill is the box itself.
    expectBox(background.path->boundary, 10, 10, 100, 50);
    // Coordinates are relative to the boundary's origin (10, 10): the box's far corner (110, 60)
    // becomes 100 50, and C closes the rectangle.
    EXPECT_EQ(commandText(*background.path), "M 0 0 L 100 0 L 100 50 L 0 50 C ");
    EXPECT_TRUE(background.path->fill && background.path->fillSet);
    // The stroke is set, but to false, so it is switched off explicitly rather than left to a
    // reader's default.
    EXPECT_TRUE(background.path->strokeSet);
    EXPECT_FALSE(background.path->stroke);
    EXPECT_EQ(background.path->fillColor, (Color{255, 128, 0, 255}));
    EXPECT_EQ(background.path->alpha, 255);
    // Drawn before the element's text, which is drawn before its border.
    const auto& objects = r.document().pages.at(0)->objects;
    // The first entry of the page map has the lowest key, so nothing on the page is drawn beneath
    // the background.
    EXPECT_EQ(objects.begin()->second.get(), background.path);
}

// Painted alpha follows the colour: rgba alpha 0.5 gives 127 (0.5 × 255 = 127.5, kept as 127). An
// image with no colour, inherit, transparent, alpha 0 and an unknown word paint nothing.
TEST(Backgrounds, OnlyAColourWithAlphaAboveZeroIsPainted) {
    const struct {
        const char* style;
        bool painted;
        Color color;
    } cases[] = {
        {"background-color: red", true, {255, 0, 0, 255}},
        {"background: #00f", true, {0, 0, 255, 255}},
        {"background: url(a.png) no-repeat #0f0", true, {0, 255, 0, 255}},
        {"background-color: rgba(10, 20, 30, 0.5)", true, {10, 20, 30, 127}},
        {"background: none", false, {}},
        {"background: url(a.png)", false, {}},
        {"background: inherit", false, {}},
        {"background-color: transparent", false, {}},
        {"background-color: rgba(10, 20, 30, 0)", false, {}},
        {"background: notacolour", false, {}},
    };
    for (const auto& c : cases) {
        const auto r = render(page(c.style));
        const std::vector<Drawn> paths = pathsOf(r);
        // A failed ASSERT returns from the whole test, so the cases after a failing one are not
        // checked.
        ASSERT_EQ(paths.size(), c.painted ? 1u : 0u) << c.style;
        if (!c.painted) continue;
        EXPECT_EQ(paths[0].path->fillColor, c.color) << c.style;
        // The object's alpha repeats the fill colour's alpha rather than being held at 255.
        EXPECT_EQ(paths[0].path->alpha, c.color.a) << c.style;
    }
}

TEST(Backgrounds, RoundedCornersFromBorderRadius) {
    const auto r = render(page("background: red; border-radius: 1mm"));
    ASSERT_EQ(pathsOf(r).size(), 1u);
    // Only the first 20 characters are compared, so only the rounded start and the first straight
    // edge are pinned, not the curve numbers.
    EXPECT_EQ(commandText(*pathsOf(r)[0].path).substr(0, 20), "M 1.08333 0 L 98.916");
    // A radius that is no number draws the plain rectangle.
    const auto plain = render(page("background: red; border-radius: auto"));
    EXPECT_EQ(commandText(*pathsOf(plain)[0].path), "M 0 0 L 100 0 L 100 50 L 0 50 C ");
}

TEST(Borders, ShorthandIsOneOutlineCentredOnTheBoxEdges) {
    const auto r = render(page("border: 2mm solid red"));
    const std::vector<Drawn> paths = pathsOf(r);
    ASSERT_EQ(paths.size(), 1u);
    const PathObject& outline = *paths[0].path;
    EXPECT_EQ(paths[0].drawOrder, DRAW_ORDER_FRONT);
    // The boundary holds the whole stroke: the box grown by half the width.
    expectBox(outline.boundary, 9, 9, 102, 52);
    // The centre line runs on the box edges, 1 in from the grown boundary on each side, hence 1 1
    // to 101 51.
    EXPECT_EQ(commandText(outline), "M 1 1 L 101 1 L 101 51 L 1 51 C ");
    EXPECT_TRUE(outline.stroke && outline.strokeSet);
    // An outline leaves its fill unset, so only its stroke is drawn.
    EXPECT_FALSE(outline.fillSet);
    EXPECT_EQ(outline.strokeColor, (Color{255, 0, 0, 255}));
    EXPECT_FLOAT_EQ(outline.lineWidth, 2);
    EXPECT_TRUE(outline.dashPattern.empty());
}

// Width, style and colour may come in any order. Dash patterns scale with the width: dashed is
// {5w, w} (2 mm gives {10, 2}) and dotted is {w, 2w} (2 mm gives {2, 4}). Solid and double have no
// pattern. With no colour given, the stroke is opaque black.
TEST(Borders, ValueReadByKindInAnyOrder) {
    const struct {
        const char* style;
        std::vector<float> dashes;
        Color color;
    } cases[] = {
        {"border: 2mm solid red", {}, {255, 0, 0, 255}},
        {"border: solid 2mm red", {}, {255, 0, 0, 255}},
        {"border: red 2mm dashed", {10, 2}, {255, 0, 0, 255}},
        {"border: dotted #00f 2mm", {2, 4}, {0, 0, 255, 255}},
        {"border: 2mm", {}, {0, 0, 0, 255}},  // no style, no colour: solid black
        {"border: 2mm double rgba(0, 128, 0, 0.5)", {}, {0, 128, 0, 127}},
    };
    for (const auto& c : cases) {
        const auto r = render(page(c.style));
        const std::vector<Drawn> paths = pathsOf(r);
        ASSERT_EQ(paths.size(), 1u) << c.style;
        EXPECT_FLOAT_EQ(paths[0].path->lineWidth, 2) << c.style;
        EXPECT_EQ(paths[0].path->dashPattern, c.dashes) << c.style;
        EXPECT_EQ(paths[0].path->strokeColor, c.color) << c.style;
        EXPECT_EQ(paths[0].path->alpha, c.color.a) << c.style;
    }
}

TEST(Borders, SwitchedOffBordersDrawNothing) {
    // An omitted LineWidth would mean a hairline to a reader: a reset such as
    // "border: 0" must leave no object at all.
    for (const char* style : {
             "border: 0",
             "border: 0 solid red",
             "border: none",
             "border: 1mm none",
             "border: none 1mm red",
             "border: 1mm hidden red",
             "border: 1mm solid transparent",
             "border: 1mm solid rgba(255, 0, 0, 0)",
             "border: thin solid",
             "border-left: 0",
             "border-top: 2mm none",
             "border-bottom: 1mm solid rgba(0, 0, 0, 0)",
         }) {
        const auto r = render(page(style));
        // Not even an empty path may be left behind: the list includes zero widths, none, hidden,
        // fully transparent colours and "thin solid".
        EXPECT_TRUE(pathsOf(r).empty()) << style;
    }
}

// A single side is an open line with no C, whatever its style. Only the dash pattern differs
// between the cases.
TEST(Borders, DashedAndDottedSidesAreOpenLines) {
    const struct {
        const char* style;
        std::vector<float> dashes;
    } cases[] = {
        {"border-bottom: 2mm dashed red", {10, 2}},
        {"border-bottom: 2mm dotted red", {2, 4}},
        {"border-bottom: 2mm solid red", {}},
    };
    for (const auto& c : cases) {
        const auto r = render(page(c.style));
        const std::vector<Drawn> paths = pathsOf(r);
        ASSERT_EQ(paths.size(), 1u) << c.style;
        const PathObject& line = *paths[0].path;
        EXPECT_EQ(line.dashPattern, c.dashes) << c.style;
        // Centred on the bottom edge (y 60), the boundary holding the stroke.
        expectBox(line.boundary, 10, 59, 100, 2);
        EXPECT_EQ(commandText(line), "M 0 1 L 100 1 ") << c.style;  // no "C"
    }
}

// With a 3 mm width, half is 1.5: left at 10 − 1.5 = 8.5, right at 110 − 1.5 = 108.5, top at 8.5,
// bottom at 60 − 1.5 = 58.5. With no colour, dotted gives {3, 6}.
TEST(Borders, EachSideCentredOnItsEdge) {
    const struct {
        const char* style;
        Box boundary;
        const char* commands;
    } cases[] = {
        {"border-left: 3mm dotted", {8.5f, 10, 3, 50}, "M 1.5 0 L 1.5 50 "},
        {"border-top: 3mm dotted", {10, 8.5f, 100, 3}, "M 0 1.5 L 100 1.5 "},
        {"border-right: 3mm dotted", {108.5f, 10, 3, 50}, "M 1.5 0 L 1.5 50 "},
        {"border-bottom: 3mm dotted", {10, 58.5f, 100, 3}, "M 0 1.5 L 100 1.5 "},
    };
    for (const auto& c : cases) {
        const auto r = render(page(c.style));
        const std::vector<Drawn> paths = pathsOf(r);
        ASSERT_EQ(paths.size(), 1u) << c.style;
        const PathObject& line = *paths[0].path;
        SCOPED_TRACE(c.style);
        expectBox(line.boundary, c.boundary.x, c.boundary.y, c.boundary.width, c.boundary.height);
        // A vertical side runs along x 1.5 and a horizontal one along y 1.5, each on its edge
        // within its own boundary.
        EXPECT_EQ(commandText(line), c.commands);
        EXPECT_FLOAT_EQ(line.lineWidth, 3);
        EXPECT_EQ(line.dashPattern, (std::vector<float>{3, 6}));
        EXPECT_EQ(paths[0].drawOrder, DRAW_ORDER_FRONT);
    }
}

TEST(Borders, SideSwitchedOffLeavesTheOtherThreeFromTheShorthand) {
    const auto r = render(page("border: 1mm solid red; border-top: none"));
    const std::vector<Drawn> paths = pathsOf(r);
    // Once one side differs, the other three are no longer one closed outline: each becomes its
    // own open line.
    ASSERT_EQ(paths.size(), 3u);
    // Left, right, bottom, in that order, each an open line in red.
    expectBox(paths[0].path->boundary, 9.5f, 10, 1, 50);
    expectBox(paths[1].path->boundary, 109.5f, 10, 1, 50);
    expectBox(paths[2].path->boundary, 10, 59.5f, 100, 1);
    for (const Drawn& side : paths) {
        EXPECT_EQ(side.path->strokeColor, (Color{255, 0, 0, 255}));
        // No C anywhere in the commands means every side is left open.
        EXPECT_EQ(commandText(*side.path).find('C'), std::string::npos);
    }
}

TEST(Borders, SideValuesGiveStyleAndColourWhileTheShorthandGivesWidths) {
    const auto r =
        render(page("border: 1mm solid red; border-left: none; border-top: 3mm dashed "
                    "rgba(0, 0, 255, 0.5)"));
    const std::vector<Drawn> paths = pathsOf(r);
    // The left side is off, leaving top, right and bottom in that order.
    ASSERT_EQ(paths.size(), 3u);  // top, right, bottom
    const PathObject& top = *paths[0].path;
    // The top declares 3 mm, but its width stays the shorthand's 1. Its dash pattern {5, 1}
    // follows that width of 1.
    EXPECT_FLOAT_EQ(top.lineWidth, 1);
    EXPECT_EQ(top.dashPattern, (std::vector<float>{5, 1}));
    EXPECT_EQ(top.strokeColor, (Color{0, 0, 255, 127}));
    EXPECT_EQ(top.alpha, 127);  // a side's colour keeps its alpha
    // The right side keeps the shorthand's opaque red.
    EXPECT_EQ(paths[1].path->strokeColor, (Color{255, 0, 0, 255}));
}

TEST(Borders, RoundedOutlineFromBorderRadius) {
    const auto r = render(page("border: 2mm solid; border-radius: 200mm"));
    ASSERT_EQ(pathsOf(r).size(), 1u);
    // Held at half the smaller side (25): the outline does not cross itself.
    EXPECT_EQ(commandText(*pathsOf(r)[0].path).substr(0, 20), "M 26 1 L 76 1 B 99.8");
}

// Calls parseBorderValue on raw tokens. The style word is matched without regard to case ("DASHED"
// gives "dashed"). Split tokens such as # 0 0 f or rgba( … ) form one colour. "thin" gives width 0
// with no unit. Once a style is read, a later style word ("hidden") does not replace it. A missing
// colour is opaque black.
TEST(Borders, ValueReadByKind) {
    const struct {
        std::vector<std::string> tokens;
        float width;
        const char* unit;
        const char* style;
        Color color;
    } cases[] = {
        {{"1", "px", "solid", "red"}, 1, "px", "solid", {255, 0, 0, 255}},
        {{"solid", "1", "px", "red"}, 1, "px", "solid", {255, 0, 0, 255}},
        {{"red", "1", "px", "DASHED"}, 1, "px", "dashed", {255, 0, 0, 255}},
        {{"#", "0", "0", "f", "2.5", "mm", "dotted"}, 2.5f, "mm", "dotted", {0, 0, 255, 255}},
        {{"0", "red"}, 0, "", "", {255, 0, 0, 255}},
        {{"rgba(", "1", "2", "3", "0", ")", "3", "pt"}, 3, "pt", "", {1, 2, 3, 0}},
        {{"thin", "inset"}, 0, "", "inset", {0, 0, 0, 255}},
        {{"none", ""}, 0, "", "none", {0, 0, 0, 255}},
        {{".5", "%", "solid", "hidden"}, 0.5f, "%", "solid", {0, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        TokenList* list = createTokenList();
        for (const std::string& t : c.tokens) appendToken(list, t.data(), t.size());
        const BorderValue value = parseBorderValue(list);
        // Each case is traced by its first token, which is distinct across the table.
        SCOPED_TRACE(c.tokens[0]);
        EXPECT_FLOAT_EQ(value.width, c.width);
        EXPECT_EQ(value.unit, c.unit);
        EXPECT_EQ(value.style, c.style);
        EXPECT_EQ(value.color, c.color);
        freeTokenList(list);
        delete list;
    }
}

// The first div ends at 10 + 30 = 40, so the tall one starts at 40 and is cut at 287, giving 287 −
// 40 = 247 on this page.
TEST(Borders, ElementTallerThanAPageIsCutAtTheUsableArea) {
    // Page 297 high with margins of 10: the usable area ends at 287.
    const auto r = render(
        "<html style=\"padding: 10mm\"><body><div style=\"height: 30mm\"></div>"
        "<div style=\"height: 400mm; width: 100mm; background: #eee; border: 2mm solid\">"
        "</div></body></html>");
    const std::vector<Drawn> paths = pathsOf(r);
    ASSERT_EQ(paths.size(), 2u);
    const PathObject& fill = *paths[0].path;
    expectBox(fill.boundary, 10, 40, 100, 247);
    // The cut fill starts at its bottom-left corner but stays a closed shape (C).
    EXPECT_EQ(commandText(fill), "M 0 247 L 0 0 L 100 0 L 100 247 C ");
    // The outline is left open where it is cut: no bottom edge on this page.
    const PathObject& outline = *paths[1].path;
    // Only the top grows by half the width (39). The bottom stops at the cut, 39 + 248 = 287.
    expectBox(outline.boundary, 9, 39, 102, 248);
    EXPECT_EQ(commandText(outline), "M 1 248 L 1 1 L 101 1 L 101 248 ");
    for (const Drawn& d : paths) {
        // A small tolerance allows for float rounding at 287.
        EXPECT_LE(d.path->boundary.y + d.path->boundary.height, 287.0001f);
    }
}

// Starting at 10 and cut at 287, the element is 277 high on the first page. Its bottom edge falls
// beyond the cut.
TEST(Borders, BottomLineOfAnElementTallerThanAPageIsNotDrawn) {
    const auto r = render(
        "<html style=\"padding: 10mm\"><body>"
        "<div style=\"height: 400mm; border-left: 1mm solid; border-bottom: 1mm solid\">"
        "</div></body></html>");
    const std::vector<Drawn> paths = pathsOf(r);
    ASSERT_EQ(paths.size(), 1u);
    // Only the left line remains: 10 − 0.5 = 9.5, 1 wide, 277 high.
    expectBox(paths[0].path->boundary, 9.5f, 10, 1, 277);
    // The bottom line took no ID.
    EXPECT_EQ(paths[0].path->id + 1, r.document().maxUnitId);
}

// The second div would run from 280 to 300, past 287, so it moves to page two with its top at 10.
// Its 2 mm top border spans 9 to 11.
TEST(Borders, ElementPushedToTheNextPageTakesItsBordersAlong) {
    // The second box crosses the first page's end and moves to the top of
    // the next page; its top border, which begins above it, goes with it.
    const auto r = render(
        "<html style=\"padding: 10mm\"><body><div style=\"height: 270mm\"></div>"
        "<div style=\"height: 20mm; border-top: 2mm solid; background: red\"></div>"
        "</body></html>");
    const std::vector<Drawn> paths = pathsOf(r);
    ASSERT_EQ(paths.size(), 2u);
    for (const Drawn& d : paths) {
        // Every path found must sit on page index 1, none on page 0.
        EXPECT_EQ(r.document().pages.at(1)->objects.count(d.drawOrder), 1u);
    }
    const auto& pageTwo = r.document().pages.at(1)->objects;
    ASSERT_EQ(pageTwo.size(), 2u);
    // The width 190 is the page's 210 less two 10 margins. The background (back order) comes
    // before the border.
    expectBox(pageTwo.begin()->second->boundary, 10, 10, 190, 20);
    expectBox(std::next(pageTwo.begin())->second->boundary, 10, 9, 190, 2);
}

// The named destination for "#box" must point at the element's own top-left on page 0. The 20 mm
// margin places that top well below the page margin.
TEST(Borders, LinkToABorderedElementJumpsToItsTop) {
    const auto r = render(
        "<html style=\"padding: 10mm\"><body><a href=\"#box\"><span>to the box</span></a>"
        "<div id=\"box\" style=\"margin-top: 20mm; height: 80mm; border: 1mm solid; "
        "background: #eee\">inside</div></body></html>");
    const DOMNode* box = elementById(r.layout->dom, "box");
    const ActionTarget& target = r.document().namedDestinations.at("#box");
    EXPECT_EQ(target.pageIndex, 0);
    EXPECT_FLOAT_EQ(target.top, box->box.y);  // its top, not its bottom border
    EXPECT_FLOAT_EQ(target.left, box->box.x);
    EXPECT_GT(box->box.y, 10);
}

// Header objects go into documentObjects, not into a page's objects, so each page can show them.
TEST(Borders, InAHeaderTheyKeepTheirLayoutBoxes) {
    const auto r = render(
        "<html style=\"padding: 10mm\"><body><header><div id=\"h\" style=\"height: 8mm; "
        "border-bottom: 0.5mm solid\"></div></header><div style=\"height: 30mm\"></div>"
        "</body></html>");
    const auto& repeated = r.document().documentObjects;
    ASSERT_EQ(repeated.size(), 1u);
    const auto* line = dynamic_cast<const PathObject*>(repeated.begin()->second.get());
    ASSERT_NE(line, nullptr);
    // Not paginated: the layout box, never cut.
    const DOMNode* header = elementById(r.layout->dom, "h");
    // The bottom edge is at y + 8, and half of the 0.5 width (0.25) is taken off. The height is
    // the full 0.5.
    EXPECT_FLOAT_EQ(line->boundary.y, header->box.y + 8 - 0.25f);
    EXPECT_FLOAT_EQ(line->boundary.height, 0.5f);
}

}  // namespace
