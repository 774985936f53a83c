// Aligned text through the binary: every line of a right-aligned, centred or
// justified text lies inside the box the layout finally gave it, and its last
// line sits where its "text-align" puts it in that box, whatever width the
// text was measured at (a row measures its items at the row's width, then
// gives a box the width of its text).
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

using testsupport::PathItem;
using testsupport::TempDir;
using testsupport::TextItem;

namespace {

// Where a line sits in its box: at its left edge, at its right edge, centred
// on it, or across it from edge to edge.
enum class Place { Left, Right, Centre, Across };

struct ExpectedLine {
    const char* text;
    Place place;
};

struct AlignCase {
    const char* name;
    // The body's content, 180 mm wide from x 15 on a page 210 mm wide. The
    // box is the element with the background BOX.
    const char* body;
    std::vector<ExpectedLine> lines;  // every text object drawn in the box
    size_t pages = 1;
};

// The box's background, and the same colour as written in the package.
constexpr const char* BOX = "#ffeedd";
constexpr const char* BOX_FILL = "255 238 221";
// Positions agree within this, in millimetres.
constexpr double NEAR = 0.05;

std::string page(const AlignCase& c) {
    std::string body = c.body;
    for (size_t at = body.find("BOX"); at != std::string::npos; at = body.find("BOX", at)) {
        body.replace(at, 3, BOX);
    }
    std::ostringstream html;
    html << "<html style=\"width: 210mm; height: 100mm; padding: 30mm 15mm 20mm 15mm\">"
         << "<body style=\"font-size: 3mm\">" << body;
    for (size_t more = 1; more < c.pages; ++more) {
        html << "<div style=\"page-break-before: always\">page " << more + 1 << "</div>";
    }
    html << "</body></html>";
    return html.str();
}

const PathItem* boxOn(const testsupport::PageView& view) {
    const PathItem* found = nullptr;
    for (const PathItem& path : view.paths) {
        if (path.fillColor != BOX_FILL) continue;
        EXPECT_EQ(found, nullptr) << "two boxes";
        found = &path;
    }
    return found;
}

const TextItem* textOn(const testsupport::PageView& view, const std::string& text) {
    const TextItem* found = nullptr;
    for (const TextItem& item : view.texts) {
        if (item.text != text) continue;
        EXPECT_EQ(found, nullptr) << "\"" << text << "\" twice";
        found = &item;
    }
    return found;
}

void expectPlaced(const e2e::TextExtent& line, const PathItem& box, Place place) {
    const double left = box.x;
    const double right = box.x + box.w;
    EXPECT_GE(line.left, left - NEAR) << "starts left of its box";
    EXPECT_LE(line.right, right + NEAR) << "ends right of its box";
    switch (place) {
        case Place::Left:
            EXPECT_NEAR(line.left, left, NEAR);
            break;
        case Place::Right:
            EXPECT_NEAR(line.right, right, NEAR);
            break;
        case Place::Centre:
            EXPECT_NEAR((line.left + line.right) / 2, (left + right) / 2, NEAR);
            break;
        case Place::Across:
            EXPECT_NEAR(line.left, left, NEAR);
            EXPECT_NEAR(line.right, right, NEAR);
            break;
    }
}

TEST(AlignedText, EveryLineLiesInsideItsBoxWhereItsAlignmentPutsIt) {
    const AlignCase cases[] = {
        // Boxes that take their width from their text, after a measuring at
        // a wider width.
        {"a right-aligned amount after a label that grows",
         "<div style=\"flex-direction: row\"><div style=\"flex-grow: 1\">Subtotal</div>"
         "<div style=\"text-align: right; background-color: BOX\">1,234.00</div></div>",
         {{"1,234.00", Place::Right}}},
        {"a centred text in a row that packs its items at its end",
         "<div style=\"flex-direction: row; justify-content: flex-end\">"
         "<div style=\"text-align: center; background-color: BOX\">Centred amount 99</div></div>",
         {{"Centred amount 99", Place::Centre}}},
        {"a right-aligned text in a column that packs its items at its start",
         "<div style=\"align-items: flex-start\">"
         "<div style=\"text-align: right; background-color: BOX\">Right in a column</div></div>",
         {{"Right in a column", Place::Right}}},
        {"two right-aligned texts at the end of a spaced-between row",
         "<div style=\"flex-direction: row; justify-content: space-between\"><div>Label</div>"
         "<div style=\"text-align: right; background-color: BOX\"><div>Amount due now</div>"
         "<div>12.00</div></div></div>",
         {{"Amount due now", Place::Across}, {"12.00", Place::Right}}},
        {"a right-aligned text of two lines at the end of a spaced-between row",
         "<div style=\"flex-direction: row; justify-content: space-between\"><div>Label</div>"
         "<div style=\"text-align: right; background-color: BOX\">Amount due now\n12.00</div>"
         "</div>",
         {{"Amount due now", Place::Across}, {"12.00", Place::Right}}},
        {"a right-aligned title beside a logo in the header, on every page",
         "<header style=\"top: 8mm; left: 15mm; width: 180mm; flex-direction: row; "
         "justify-content: space-between\"><div style=\"width: 20mm; height: 10mm; "
         "background-color: #cccccc\"></div><div style=\"text-align: right; font-size: 5mm; "
         "background-color: BOX\">Delivery note</div></header><div>page 1</div>",
         {{"Delivery note", Place::Right}},
         3},
        {"a justified text after a label that grows",
         "<div style=\"flex-direction: row\"><div style=\"flex-grow: 1\">Total</div>"
         "<div style=\"text-align: justify; background-color: BOX\">Net total</div></div>",
         {{"Net total", Place::Across}}},
        // Boxes whose width is the width their text was measured at.
        {"a right-aligned amount in a box of a fixed width",
         "<div style=\"width: 60mm; text-align: right; background-color: BOX\">1,234.00</div>",
         {{"1,234.00", Place::Right}}},
        {"a right-aligned text stretched across a column",
         "<div style=\"text-align: right; background-color: BOX\">Total 100</div>",
         {{"Total 100", Place::Right}}},
        {"a centred text in the item of a row that grows",
         "<div style=\"flex-direction: row\"><div>Item</div>"
         "<div style=\"flex-grow: 1; text-align: center; background-color: BOX\">Centred</div>"
         "</div>",
         {{"Centred", Place::Centre}}},
        {"a justified line in a box of a fixed width",
         "<div style=\"width: 60mm; text-align: justify; background-color: BOX\">one two three"
         "</div>",
         {{"one two three", Place::Across}}},
        {"only the last line of a text is aligned",
         "<div style=\"width: 60mm; text-align: right; background-color: BOX\">Payable within\n"
         "thirty days</div>",
         {{"Payable within", Place::Left}, {"thirty days", Place::Right}}},
    };
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto run = e2e::convertOk(dir, dir.write("t.html", page(c)),
                                        dir.write("d.json", "{}"), {.pages = c.pages});
        ASSERT_TRUE(run.ok);
        for (size_t index = 0; index < c.pages; ++index) {
            SCOPED_TRACE("page " + std::to_string(index + 1));
            const testsupport::PageView& view = run.package.pages[index];
            const PathItem* box = boxOn(view);
            ASSERT_NE(box, nullptr) << view.xml;
            // The layout keeps every box inside the body.
            EXPECT_GE(box->x, 15 - NEAR);
            EXPECT_LE(box->x + box->w, 195 + NEAR);
            for (const ExpectedLine& line : c.lines) {
                SCOPED_TRACE(line.text);
                const TextItem* text = textOn(view, line.text);
                ASSERT_NE(text, nullptr) << view.xml;
                expectPlaced(e2e::extentOf(*text), *box, line.place);
            }
        }
    }
}

}  // namespace
