/*
 * Tests Path and PathObject: the drawing calls append command text (M, L, B, C), read back through
 * joinCommands. write() turns an object into an XML element with its attributes, click action,
 * colours and AbbreviatedData. A non-finite coordinate marks the path broken; after that, further
 * calls append nothing, write() emits nothing and OFDRoot::addObject refuses the object. The
 * expected strings are exact, so any change to number formatting or to the corner curves shows up
 * here.
 */
#include "ofd/model/path_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <limits>
#include <string>

#include "ofd/model/document.h"
#include "ofd/model/ofd_root.h"
#include "ofd_test_support.h"

using ofdtest::XmlPart;

namespace {

// As the expected strings show, every command letter and number is followed by one space.
std::string commandText(const Path& path) {
    std::string text;
    path.joinCommands(text);
    return text;
}

// Writes the object under a scratch XML root with a null second argument and returns only the XML
// it added.
std::string written(BaseObject& object) {
    XmlPart part;
    object.write(part.root, nullptr);
    return part.children();
}

// Draws the outline of a box with the given corner radius: false when refused.
std::function<bool(Path&)> outline(bool (Path::*draw)(const Box& rect, float radius), Box box,
                                   float radius) {
    // Binds a Path outline member with fixed arguments, so box outlines fit the same case tables
    // as the lambdas.
    return [=](Path& p) { return (p.*draw)(box, radius); };
}

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

TEST(PathCommands, WhatEachOperationAppends) {
    // bezierTo writes only its last three points. A radius of zero, near zero or negative gives
    // square corners. A radius larger than the box is cut to half the smaller side, 5 for a 40 by
    // 10 box, so a straight run can have zero length, as in "L 40 5" right after a curve ending at
    // 40 5.
    const struct {
        const char* name;
        std::function<void(Path&)> draw;
        const char* text;
    } cases[] = {
        {"nothing", [](Path&) {}, ""},
        {"move, line, close",
         [](Path& p) {
             p.moveTo({1, 2});
             p.lineTo({3.5f, 1.0f / 12});
             p.close();
         },
         "M 1 2 L 3.5 0.0833333 C "},
        {"bezier writes its last three points",
         [](Path& p) {
             p.bezierTo({9, 9}, {1, 2}, {3, 4}, {5, 6});
         },
         "B 1 2 3 4 5 6 "},
        // An open segment: closing it would run back over it, and a dash
        // pattern would then come out solid.
        {"line", [](Path& p) { p.line(0, 0, 0, 20); }, "M 0 0 L 0 20 "},
        {"rectangle", outline(&Path::boxOutline, {0, 0, 104, 54}, 0),
         "M 0 0 L 104 0 L 104 54 L 0 54 C "},
        {"rectangle away from the origin", outline(&Path::boxOutline, {2, 3, 10, 5}, 0),
         "M 2 3 L 12 3 L 12 8 L 2 8 C "},
        {"radius near zero", outline(&Path::boxOutline, {0, 0, 104, 54}, 0.0000005f),
         "M 0 0 L 104 0 L 104 54 L 0 54 C "},
        {"negative radius", outline(&Path::boxOutline, {0, 0, 104, 54}, -3),
         "M 0 0 L 104 0 L 104 54 L 0 54 C "},
        {"rounded corners", outline(&Path::boxOutline, {0, 0, 100, 50}, 1),
         "M 1.08333 0 L 98.9167 0 B 99.9483 0 100 0.0516915 100 1.08333 "
         "L 100 48.9167 B 100 49.9483 99.9483 50 98.9167 50 "
         "L 1.08333 50 B 0.0516915 50 0 49.9483 0 48.9167 "
         "L 0 1.08333 B 0 0.0516915 0.0516915 0 1.08333 0 C "},
        // Half the smaller side (5) at most: the straight parts never run
        // backwards and the outline does not cross itself.
        {"radius larger than the box", outline(&Path::boxOutline, {0, 0, 40, 10}, 100),
         "M 5 0 L 35 0 B 39.7614 0 40 0.238576 40 5 "
         "L 40 5 B 40 9.76142 39.7614 10 35 10 "
         "L 5 10 B 0.238576 10 0 9.76142 0 5 "
         "L 0 5 B 0 0.238576 0.238576 0 5 0 C "},
        {"rounded rectangle away from the origin", outline(&Path::roundedRect, {10, 20, 6, 4}, 2),
         "M 12 20 L 14 20 B 15.9046 20 16 20.0954 16 22 "
         "L 16 22 B 16 23.9046 15.9046 24 14 24 "
         "L 12 24 B 10.0954 24 10 23.9046 10 22 "
         "L 10 22 B 10 20.0954 10.0954 20 12 20 C "},
        {"box cut at its bottom", outline(&Path::openBottomOutline, {1, 2, 10, 5}, 0),
         "M 1 7 L 1 2 L 11 2 L 11 7 "},
        {"box cut at its bottom, rounded top corners",
         outline(&Path::openBottomOutline, {0, 0, 40, 10}, 100),
         "M 0 10 L 0 5 B 0 0.238576 0.238576 0 5 0 L 35 0 B 39.7614 0 40 0.238576 40 5 "
         "L 40 10 "},
    };
    for (const auto& c : cases) {
        PathObject path(nullptr);
        c.draw(path);
        EXPECT_EQ(commandText(path), c.text) << c.name;
        EXPECT_FALSE(path.broken()) << c.name;
    }
}

TEST(PathCommands, NonFiniteCoordinateIsRefusedAndBreaksThePath) {
    const struct {
        const char* name;
        std::function<bool(Path&)> draw;
    } cases[] = {
        {"move",
         [](Path& p) {
             return p.moveTo({NaN, 0});
         }},
        {"line to",
         [](Path& p) {
             return p.lineTo({0, INF});
         }},
        {"bezier end",
         [](Path& p) {
             return p.bezierTo({0, 0}, {1, 1}, {2, 2}, {-INF, 3});
         }},
        {"line", [](Path& p) { return p.line(0, 0, NaN, 1); }},
        {"rectangle", outline(&Path::boxOutline, {0, 0, INF, 10}, 0)},
        {"rounded rectangle", outline(&Path::boxOutline, {NaN, 0, 10, 10}, 2)},
    };
    // One child process for all cases: each refusal is logged once.
    const std::string log = ofdtest::logOf([&] {
        bool allRefused = true;
        for (const auto& c : cases) {
            PathObject path(nullptr);
            path.moveTo({1, 1});
            const std::string before = commandText(path);
            // A refusal means three things together: the call returns false, the path reports
            // broken, and hasFiniteNumbers turns false.
            const bool refused = !c.draw(path) && path.broken() && !path.hasFiniteNumbers();
            // Nothing more is appended, and nothing is written.
            path.lineTo({2, 2});
            path.close();
            // The earlier "M 1 1" must remain a prefix, no "nan" may appear, the close after the
            // refusal must not add C, and write() must produce no XML.
            const bool untouched = commandText(path).rfind(before, 0) == 0 &&
                                   commandText(path).find("nan") == std::string::npos &&
                                   commandText(path).find("C") == std::string::npos &&
                                   written(path).empty();
            if (!refused || !untouched) {
                std::fprintf(stderr, "case not refused cleanly: %s\n", c.name);
                allRefused = false;
            }
        }
        return allRefused;
    });
    // Exactly one log line per case, although lineTo and close are called again on each broken
    // path.
    EXPECT_EQ(ofdtest::countOf(log, "is not a finite number; the path is left out"),
              static_cast<int>(std::size(cases)))
        << log;
}

TEST(PathCommands, BrokenPathIsNotFiled) {
    const std::string log = ofdtest::logOf([] {
        // addObject returns 1 and creates no page, even though the path's boundary is finite.
        OFDRoot root;
        root.createDocument(210, 297);
        auto* path = new PathObject(nullptr);
        path->boundary = Box{10, 10, 5, 5};
        path->lineTo({NaN, 1});
        PlacementInfo placement;
        return root.addObject(DRAW_ORDER_BACK, path, placement) == 1 &&
               root.document->pages.empty();
    });
    EXPECT_NE(log.find("has a number that is not finite; left out"), std::string::npos) << log;
}

TEST(PathObjectWrite, EmptyPathStillHasItsData) {
    // An empty path still writes Boundary as four zeros and an empty AbbreviatedData element.
    PathObject path(nullptr);
    path.id = 4;
    EXPECT_EQ(written(path),
              "<ofd:PathObject ID=\"4\" Boundary=\"0 0 0 0\"><ofd:AbbreviatedData/>"
              "</ofd:PathObject>");
}

TEST(PathObjectWrite, ChildrenInTheSchemasOrder) {
    Document document;
    // linkHref "#top" is looked up in the document's named destinations; Dest takes Left 20, Top
    // 30 and PageID 3 from this ActionTarget.
    document.namedDestinations["#top"] = ActionTarget{ACTION_GOTO, 20, 30, 3, 0, 0};
    PathObject path(nullptr);
    path.id = 9;
    path.document = &document;
    path.boundary = Box{10, 20, 100, 50};
    path.linkHref = "#top";
    path.fill = path.fillSet = true;
    path.fillColor = Color{255, 0, 0, 255};
    path.stroke = path.strokeSet = true;
    path.strokeColor = Color{0, 0, 255, 255};
    path.lineWidth = 0.5f;
    path.alpha = 128;
    path.dashPattern = {2.5f, 1};
    path.boxOutline({0, 0, 100, 50}, 0);
    // Children come in a fixed order: Actions, StrokeColor, FillColor, AbbreviatedData. Colours
    // are written as three components, so the 255 alpha does not appear.
    EXPECT_EQ(written(path),
              "<ofd:PathObject ID=\"9\" Boundary=\"10 20 100 50\" LineWidth=\"0.5\" "
              "Alpha=\"128\" Fill=\"true\" Stroke=\"true\" DashPattern=\"2.5 1\">"
              "<ofd:Actions><ofd:Action Event=\"CLICK\"><ofd:Goto><ofd:Dest Left=\"20\" "
              "Top=\"30\" PageID=\"3\" Type=\"XYZ\" Zoom=\"1\"/></ofd:Goto></ofd:Action>"
              "</ofd:Actions>"
              "<ofd:StrokeColor Value=\"0 0 255\"/><ofd:FillColor Value=\"255 0 0\"/>"
              "<ofd:AbbreviatedData>M 0 0 L 100 0 L 100 50 L 0 50 C </ofd:AbbreviatedData>"
              "</ofd:PathObject>");
}

TEST(PathObjectWrite, BoundaryFromTheNodeAndCtm) {
    // With a node, Boundary comes from node->box (1 2 3 4), and hasCtm writes all six CTM numbers,
    // the ones not set here as 0.
    ofdtest::Tree node(createDOMNode(TAG_DIV));
    node->box = Box{1, 2, 3, 4};
    PathObject path(node.get());
    path.id = 2;
    path.ctm[0] = 0.5f;
    path.ctm[3] = 0.5f;
    path.hasCtm = true;
    path.line(0, 0, 6, 0);
    EXPECT_EQ(written(path),
              "<ofd:PathObject ID=\"2\" Boundary=\"1 2 3 4\" CTM=\"0.5 0 0 0.5 0 0\">"
              "<ofd:AbbreviatedData>M 0 0 L 6 0 </ofd:AbbreviatedData></ofd:PathObject>");
}

// A path as a clip area draws it: the bare "Path" element.
class ClipPath : public Path {
  public:
    // Deriving from Path rather than PathObject makes write() emit the bare element, with no ID
    // attribute.
    ClipPath() : Path(nullptr) {}
};

TEST(PathObjectWrite, BarePathIsThePathElementOfAClipArea) {
    ClipPath path;
    path.boundary = Box{0, 0, 5, 5};
    path.boxOutline({0, 0, 5, 5}, 0);
    EXPECT_EQ(written(path),
              "<ofd:Path Boundary=\"0 0 5 5\"><ofd:AbbreviatedData>M 0 0 L 5 0 L 5 5 L 0 5 C "
              "</ofd:AbbreviatedData></ofd:Path>");
}

}  // namespace
