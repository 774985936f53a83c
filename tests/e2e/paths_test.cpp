// Backgrounds and borders through the binary: the path objects a reader gets
// (kind, boundary, colours, child order), links that jump to bordered
// elements, and text from templates that XML cannot hold.
#include <regex>
#include <string>
#include <vector>

#include "e2e_support.h"

using testsupport::countOf;
using testsupport::PathItem;
using testsupport::TempDir;

namespace {

// Children in the order the schema gives them, AbbreviatedData always last.
void expectSchemaOrder(const PathItem& path) {
    static const std::vector<std::string> order = {"Actions", "Clips", "StrokeColor", "FillColor",
                                                   "AbbreviatedData"};
    ASSERT_FALSE(path.children.empty()) << path.id;
    EXPECT_EQ(path.children.back(), "AbbreviatedData") << path.id;
    size_t at = 0;
    for (const std::string& name : path.children) {
        while (at < order.size() && order[at] != name) ++at;
        EXPECT_LT(at, order.size()) << "child " << name << " out of order in path " << path.id;
    }
}

void expectBox(const PathItem& path, double x, double y, double w, double h) {
    EXPECT_NEAR(path.x, x, 1e-3) << path.id;
    EXPECT_NEAR(path.y, y, 1e-3) << path.id;
    EXPECT_NEAR(path.w, w, 1e-3) << path.id;
    EXPECT_NEAR(path.h, h, 1e-3) << path.id;
}

TEST(Paths, BackgroundsAndBordersAsAReaderGetsThem) {
    TempDir dir;
    const auto c = e2e::convertTemplateOk(dir, "paths", {.pages = 1});
    ASSERT_TRUE(c.ok);
    const auto& package = c.package;
    const auto& paths = package.pages[0].paths;
    // The band's fill and outline, the dashed rule, the target's outline; the
    // reset and the image background draw nothing.
    ASSERT_EQ(paths.size(), 4u);
    for (const PathItem& path : paths) expectSchemaOrder(path);

    const PathItem& fill = paths[0];  // backgrounds come first on the page
    expectBox(fill, 10, 10, 100, 20);
    EXPECT_EQ(fill.fill, "true");
    EXPECT_EQ(fill.stroke, "false");
    EXPECT_EQ(fill.fillColor, "243 228 228");
    EXPECT_EQ(fill.children, (std::vector<std::string>{"FillColor", "AbbreviatedData"}));
    EXPECT_EQ(fill.data, "M 0 0 L 100 0 L 100 20 L 0 20 C ");

    const PathItem& outline = paths[1];
    expectBox(outline, 9.75, 9.75, 100.5, 20.5);
    EXPECT_EQ(outline.stroke, "true");
    EXPECT_EQ(outline.fill, "");  // the schema's default: not filled
    EXPECT_EQ(outline.lineWidth, "0.5");
    EXPECT_EQ(outline.strokeColor, "155 28 28");
    EXPECT_EQ(outline.children, (std::vector<std::string>{"StrokeColor", "AbbreviatedData"}));
    EXPECT_EQ(outline.data, "M 0.25 0.25 L 100.25 0.25 L 100.25 20.25 L 0.25 20.25 C ");

    const PathItem& rule = paths[2];
    expectBox(rule, 10, 10 + 20 + 5 + 10 - 0.2, 100, 0.4);
    EXPECT_EQ(rule.dashPattern, "2 0.4");
    EXPECT_EQ(rule.alpha, "127");
    EXPECT_EQ(rule.strokeColor, "0 0 255");
    EXPECT_EQ(rule.data, "M 0 0.2 L 100 0.2 ");  // an open line: the dashes stay dashes

    // The link jumps to the top of the bordered target (its outline lies half
    // a line width outside), not to its bottom border.
    const PathItem& target = paths[3];
    EXPECT_EQ(target.lineWidth, "1");
    const std::string& xml = package.pages[0].xml;
    std::smatch dest;
    ASSERT_TRUE(
        std::regex_search(xml, dest, std::regex("<ofd:Dest Left=\"([^\"]+)\" Top=\"([^\"]+)\"")));
    EXPECT_NEAR(std::stod(dest[1]), target.x + 0.5, 1e-3);
    EXPECT_NEAR(std::stod(dest[2]), target.y + 0.5, 1e-3);
    // The link to a name nothing defines writes no Actions at all.
    EXPECT_EQ(countOf(xml, "<ofd:Actions>"), 1) << xml;
    EXPECT_EQ(countOf(xml, "<ofd:Actions/>"), 0) << xml;

    // Characters XML forbids are gone from the text and the document
    // information, and the parts are well-formed (ofd-check read them).
    EXPECT_TRUE(e2e::contains(package.textsInReadingOrder(0), "target"));
    const std::string& ofd = package.part("OFD.xml");
    EXPECT_NE(ofd.find("<ofd:Title>Paths Li Wei</ofd:Title>"), std::string::npos) << ofd;
    EXPECT_NE(ofd.find("<ofd:Author>Li Wei</ofd:Author>"), std::string::npos) << ofd;
}

TEST(Paths, BorderedElementTallerThanAPage) {
    TempDir dir;
    // Opening the package also holds every boundary within its page.
    const auto c = e2e::convertTemplateOk(dir, "tall_border");
    ASSERT_TRUE(c.ok);
    const auto& package = c.package;
    ASSERT_GE(package.pages.size(), 2u);

    // On its first page the box's fill and outline are cut at the usable
    // area's end (297 - 10): the outline is left open there.
    const auto& first = package.pages[0].paths;
    ASSERT_GE(first.size(), 2u);
    const PathItem& fill = first[0];
    EXPECT_EQ(fill.fill, "true");
    EXPECT_NEAR(fill.y, 40, 1e-3);
    EXPECT_NEAR(fill.y + fill.h, 287, 1e-3);
    const PathItem* outline = nullptr;
    for (const PathItem& path : first) {
        expectSchemaOrder(path);
        EXPECT_LE(path.y + path.h, 287 + 1e-3) << path.id;
        if (path.lineWidth == "0.5") outline = &path;
    }
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->data.find('C'), std::string::npos) << outline->data;
    EXPECT_NEAR(outline->y, 40 - 0.25, 1e-3);

    // Every row's rule is drawn once, with its row, on the page its row is on.
    int rules = 0;
    for (size_t p = 0; p < package.pages.size(); ++p) {
        for (const PathItem& path : package.pages[p].paths) {
            if (path.lineWidth != "0.2") continue;
            ++rules;
            EXPECT_EQ(path.strokeColor, "153 153 153");
            EXPECT_LE(path.y + path.h, 287 + 0.1 + 1e-3) << "page " << p;
        }
    }
    EXPECT_EQ(rules, 40);
    const auto last = package.textsInReadingOrder(package.pages.size() - 1);
    EXPECT_TRUE(e2e::contains(last, "after the box"));
}

TEST(Paths, InvoiceExampleDrawsItsGridAndBands) {
    TempDir dir;
    const auto c = e2e::convertExampleOk(dir, "invoice", {.pages = 1});
    ASSERT_TRUE(c.ok);
    const auto& package = c.package;
    int frames = 0;  // closed outlines in the invoice's red
    int rules = 0;   // single lines in it
    int bands = 0;   // shaded fills
    for (const PathItem& path : package.pages[0].paths) {
        expectSchemaOrder(path);
        const bool closed = path.data.find('C') != std::string::npos;
        if (path.fill == "true") {
            bands += path.fillColor == "246 233 233";  // (the QR code is filled too)
        } else if (path.strokeColor == "155 28 28") {
            ++(closed ? frames : rules);
        }
    }
    // Buyer and seller, the item table and the remark are framed; the title
    // band, the seller's cell and the table's rows are ruled off; the title,
    // the two party labels, the table header, the grand total and the remark
    // label are shaded.
    EXPECT_EQ(frames, 3);
    EXPECT_GE(rules, 6);
    EXPECT_EQ(bands, 6);
}

}  // namespace
