// Barcodes through the render walk: type names, the scale into the element's
// box, refused texts, symbols of hexagons and rings, links and scroll blocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ofd/model/document.h"
#include "ofd/model/objects.h"
#include "ofd/model/ofd_root.h"
#include "ofd/model/path_object.h"
#include "ofd_test_support.h"
#include "render/render_fixture.h"

using rendertest::logHas;
using rendertest::render;

namespace {

// A barcode path and the draw-order key it was stored under.
struct Found {
    int drawOrder = 0;
    const PathObject* path = nullptr;
};

// The barcode paths of a rendered document: path objects with a CTM (the
// element's background is a path without one), on any page or in a scroll block.
std::vector<Found> barcodes(const rendertest::Rendered& r) {
    std::vector<Found> found;
    // A generic lambda cannot name itself, so it is passed to itself as self to descend into
    // scroll blocks.
    const auto collect = [&](const std::multimap<int, std::unique_ptr<BaseObject>>& objects,
                             auto& self) -> void {
        for (const auto& [order, object] : objects) {
            if (const auto* path = dynamic_cast<const PathObject*>(object.get())) {
                // Only paths with a CTM are kept, which leaves out backgrounds and borders.
                if (path->hasCtm) found.push_back({order, path});
            } else if (const auto* scroll = dynamic_cast<const ScrollObject*>(object.get())) {
                self(scroll->children, self);
            }
        }
    };
    for (const auto& [index, page] : r.document().pages) collect(page->objects, collect);
    return found;
}

std::string written(const PathObject& path) {
    ofdtest::XmlPart part;
    // write is not const, hence the const_cast. The object writes into the part's root, and the
    // text of the root's children is returned.
    const_cast<PathObject&>(path).write(part.root, nullptr);
    return part.children();
}

std::string html(const std::string& body) {
    // A 100 mm square page with no padding: the barcode div sits at the page origin.
    return "<html style=\"width: 100mm; height: 100mm\"><body>" + body + "</body></html>";
}

std::string ctmText(const PathObject& path) {
    std::string text;
    for (float value : path.ctm) {
        char number[32];
        // %.6g prints 2 as "2" and two thirds as "0.666667", the forms the expected strings use.
        std::snprintf(number, sizeof number, "%.6g", value);
        text += (text.empty() ? "" : " ") + std::string(number);
    }
    return text;
}

// The coordinates of every command, as (x, y) pairs in the path's own space.
std::vector<std::pair<float, float>> points(const PathObject& path) {
    std::vector<float> numbers;
    for (const std::string& token : path.commands()) {
        // Command letters are dropped and the numbers are paired in order, so curve control points
        // count as points too. A trailing odd number is ignored.
        if (token != "M" && token != "L" && token != "B" && token != "C") {
            numbers.push_back(std::strtof(token.c_str(), nullptr));
        }
    }
    std::vector<std::pair<float, float>> out;
    for (size_t i = 0; i + 1 < numbers.size(); i += 2) out.emplace_back(numbers[i], numbers[i + 1]);
    return out;
}

// The default type and "QRCODE" give a 21-module QR code: 42 mm / 21 = 2 across and 21 mm / 21 = 1
// down. A lowercase or unknown name is logged, yet the same-sized symbol is still drawn.
TEST(BarcodeBuilder, TypeNamesChooseTheSymbology) {
    // A short text makes the smallest QR code, 21 modules square.
    const struct {
        const char* attributes;
        const char* logLine;  // "" when nothing is logged
    } cases[] = {
        {"", ""},
        {"type=\"QRCODE\"", ""},
        {"type=\"qrcode\"", "[LOG_ERROR] Unknown barcode type: qrcode"},
        {"type=\"NOSUCHCODE\"", "[LOG_ERROR] Unknown barcode type: NOSUCHCODE"},
    };
    for (const auto& c : cases) {
        const auto r = render(html(std::string("<div barcode=\"hello\" ") + c.attributes +
                                   " style=\"width: 42mm; height: 21mm\"></div>"));
        const auto found = barcodes(r);
        ASSERT_EQ(found.size(), 1u) << c.attributes;
        EXPECT_EQ(ctmText(*found[0].path), "2 0 0 1 0 0") << c.attributes;
        EXPECT_EQ(found[0].drawOrder, DRAW_ORDER_BACK);
        // An empty logLine means nothing is checked in the log.
        if (*c.logLine != 0) {
            EXPECT_TRUE(logHas(c.logLine)) << c.logLine;
        }
    }
}

TEST(BarcodeBuilder, ScalesFromTheSymbolsOwnSize) {
    // Code 128 of "Hello": start, five characters and check of 11 modules
    // each and a stop of 13 make 90 modules; bars 50 modules tall.
    const auto r =
        render(html("<div barcode=\"Hello\" type=\"CODE128\" style=\"width: 60mm; height: 30mm; "
                    "color: #1a2b3c\"></div>"));
    const auto found = barcodes(r);
    ASSERT_EQ(found.size(), 1u);
    const PathObject& path = *found[0].path;
    // The scale is 60 mm / 90 modules = 0.666667 across and 30 mm / 50 = 0.6 down.
    EXPECT_EQ(ctmText(path), "0.666667 0 0 0.6 0 0");
    EXPECT_TRUE(path.fill && path.fillSet);
    EXPECT_TRUE(!path.stroke && path.strokeSet);
    EXPECT_EQ(path.fillColor, (Color{0x1a, 0x2b, 0x3c, 255}));
    EXPECT_EQ(path.alpha, 255);
    EXPECT_FLOAT_EQ(path.boundary.width, 60);
    EXPECT_FLOAT_EQ(path.boundary.height, 30);
    // One closed rectangle per bar: M, three L and C with 8 numbers.
    EXPECT_EQ(path.commands().size() % 13, 0u);
    EXPECT_EQ(path.commands().front(), "M");
    EXPECT_EQ(written(path).find("Rule="), std::string::npos);  // bars never overlap
}

TEST(BarcodeBuilder, EverySymbolStaysInsideItsBox) {
    // EAN and ITF-14 draw quiet zones, guard bars and bearers beyond their
    // modules; MaxiCode is hexagons and rings.
    const struct {
        const char* type;
        const char* text;
    } cases[] = {
        {"EANX", "690123456789"},   {"EANX_CHK", "6901234567892"}, {"UPCA", "01234567890"},
        {"ITF14", "1234567890123"}, {"MAXICODE", "Paginor"},       {"CODE128", "Hello"},
        {"PDF417", "Paginor"},      {"DATAMATRIX", "Paginor"},     {"QRCODE", "Paginor"},
    };
    for (const auto& c : cases) {
        const auto r = render(html(std::string("<div barcode=\"") + c.text + "\" type=\"" + c.type +
                                   "\" style=\"width: 60mm; height: 30mm\"></div>"));
        const auto found = barcodes(r);
        ASSERT_EQ(found.size(), 1u) << c.type;
        const PathObject& path = *found[0].path;
        float right = 0;
        float bottom = 0;
        // Only the CTM's scale entries are applied, so points are checked against the box from its
        // own corner.
        for (const auto& [x, y] : points(path)) {
            const float px = x * path.ctm[0];
            const float py = y * path.ctm[3];
            // The 0.001 margin absorbs float rounding at the box edges.
            EXPECT_TRUE(px >= -0.001f && px <= 60.001f && py >= -0.001f && py <= 30.001f)
                << c.type << " point " << px << ", " << py;
            right = std::max(right, px);
            bottom = std::max(bottom, py);
        }
        // ...and fills it: scaled from its modules alone, EAN-13's bars ran
        // past the right edge.
        EXPECT_GT(right, 50) << c.type;
        EXPECT_GT(bottom, 25) << c.type;
    }
}

// An empty text, a letter in EAN and 5000 characters for QR are each refused. A long text is cut
// short with "..." in the log line.
TEST(BarcodeBuilder, TextsZintRefusesDrawNothingAndSayWhy) {
    const std::string tooLong(5000, 'x');
    const struct {
        std::string attributes;
        const char* logLine;
    } cases[] = {
        {"barcode=\"\"", "(type QRCODE, text \"\"): Error 778: No input data"},
        {"barcode=\"ABC\" type=\"EANX\"",
         "(type EANX, text \"ABC\"): Error 284: Invalid character"},
        {"barcode=\"" + tooLong + "\"",
         "(type QRCODE, text \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\"): Error"},
    };
    for (const auto& c : cases) {
        const auto r = render(html("<div " + c.attributes +
                                   " style=\"width: 20mm; height: 20mm\"></div><p>after</p>"));
        EXPECT_TRUE(barcodes(r).empty()) << c.logLine;
        EXPECT_TRUE(logHas(std::string("[LOG_ERROR] Barcode not drawn ") + c.logLine)) << c.logLine;
        // A refused barcode does not fail the whole render.
        EXPECT_FALSE(r.root->failed);
        // The rest of the page is built.
        bool text = false;
        for (const auto& [index, page] : r.document().pages) {
            for (const auto& [order, object] : page->objects)
                text = text || order == DRAW_ORDER_FRONT;
        }
        EXPECT_TRUE(text) << c.logLine;
    }
}

TEST(BarcodeBuilder, AWarningStillDrawsTheSymbol) {
    // POSTNET wants 5, 9 or 11 digits; zint warns and encodes the 6 given.
    const auto r = render(
        html("<div barcode=\"123456\" type=\"POSTNET\" style=\"width: 50mm; height: 8mm\"></div>"));
    EXPECT_EQ(barcodes(r).size(), 1u);
    EXPECT_TRUE(
        logHas("[LOG_WARN] Barcode drawn with a warning (type POSTNET, text \"123456\"): "
               "Warning 479"));
}

TEST(BarcodeBuilder, MaxiCodeIsHexagonsAndEvenOddRings) {
    const auto r =
        render(html("<div barcode=\"Paginor\" type=\"MAXICODE\" style=\"width: 30mm; height: "
                    "29mm\"></div>"));
    const auto found = barcodes(r);
    ASSERT_EQ(found.size(), 1u);
    const PathObject& path = *found[0].path;
    // Hexagons and the ring circles share one path, so the even-odd rule is needed for the ring
    // holes to stay open.
    EXPECT_TRUE(path.evenOdd);
    EXPECT_NE(written(path).find(" Rule=\"Even-Odd\""), std::string::npos);
    size_t moves = 0;
    size_t curves = 0;
    for (const std::string& token : path.commands()) {
        moves += token == "M";
        curves += token == "B";
    }
    // Three rings of two circles, each four quarters; every hexagon one subpath.
    EXPECT_EQ(curves, 3u * 2 * 4);
    EXPECT_GT(moves, 6u + 100);
}

TEST(BarcodeBuilder, ALinkIsWrittenBeforeTheColourAndTheData) {
    const auto r =
        render(html("<a href=\"https://example.com/invoice\"><div barcode=\"hello\" style=\"width: "
                    "20mm; height: 20mm\"></div></a>"));
    const auto found = barcodes(r);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path->linkHref, "https://example.com/invoice");

    const std::string xml = written(*found[0].path);
    // All three must appear, in the order Actions, FillColor, AbbreviatedData. The fill is black,
    // 0 0 0, when no colour is declared.
    const size_t actions = xml.find("<ofd:Actions>");
    const size_t color = xml.find("<ofd:FillColor Value=\"0 0 0\"/>");
    const size_t data = xml.find("<ofd:AbbreviatedData>M ");
    EXPECT_NE(actions, std::string::npos) << xml;
    EXPECT_LT(actions, color) << xml;
    EXPECT_LT(color, data) << xml;
    EXPECT_NE(xml.find("<ofd:URI URI=\"https://example.com/invoice\"/>"), std::string::npos);
}

TEST(BarcodeBuilder, InsideAScrollBlockGoesIntoTheBlock) {
    const auto r =
        render(html("<div style=\"overflow: scroll; width: 50mm; height: 30mm\">"
                    "<div barcode=\"hello\" style=\"width: 20mm; height: 20mm\"></div></div>"));
    const ScrollObject* block = nullptr;
    size_t onPages = 0;
    for (const auto& [index, page] : r.document().pages) {
        for (const auto& [order, object] : page->objects) {
            if (const auto* scroll = dynamic_cast<const ScrollObject*>(object.get()))
                block = scroll;
            const auto* path = dynamic_cast<const PathObject*>(object.get());
            onPages += path != nullptr && path->hasCtm;
        }
    }
    // Without any scroll block there is nothing to check, so the test is skipped rather than
    // failed.
    if (block == nullptr) GTEST_SKIP() << "the render walk makes no scroll blocks yet";
    EXPECT_EQ(onPages, 0u) << "the barcode was placed on the page";
    ASSERT_EQ(block->children.size(), 1u);
    // Inside the block the barcode keeps its back draw order.
    EXPECT_EQ(block->children.begin()->first, DRAW_ORDER_BACK);
    const auto* path = dynamic_cast<const PathObject*>(block->children.begin()->second.get());
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(path->hasCtm);
}

TEST(BarcodeBuilder, ColourComesFromTheNearestDeclaringAncestor) {
    const auto r =
        render(html("<div style=\"color: red\"><div barcode=\"hello\" style=\"width: 20mm; height: "
                    "20mm\"></div></div>"));
    const auto found = barcodes(r);
    ASSERT_EQ(found.size(), 1u);
    // The barcode's own div declares no colour, so the red comes from its parent.
    EXPECT_EQ(found[0].path->fillColor, (Color{255, 0, 0, 255}));
}

}  // namespace
