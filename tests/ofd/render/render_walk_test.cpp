// The render walk over real laid-out HTML: page settings, document
// information, destinations, hide lists and element boxes.
#include "ofd/render/render.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/config.h"
#include "base/logger.h"
#include "layout/dom.h"
#include "layout/fonts.h"
#include "layout/layout_fixture.h"
#include "ofd/model/document.h"
#include "ofd/model/ofd_root.h"
#include "render/render_fixture.h"
#include "run/layout_pipeline.h"

using layouttest::elementById;
using rendertest::render;

namespace {

// Expected sizes are in millimetres; an empty style gives the 210 by 297 default, and each case
// names its style on failure.
TEST(RenderWalk, PageSizeComesFromTheHtmlElement) {
    const struct {
        const char* style;
        float width, height;
    } cases[] = {
        {"", 210, 297},
        {"width: 148mm; height: 210mm", 148, 210},
        {"width: 50%", 50, 297},  // the unit is ignored
        {"height: 100px", 210, 100},
    };
    for (const auto& c : cases) {
        const auto r = render(std::string("<html style=\"") + c.style + "\"><body></body></html>");
        EXPECT_FLOAT_EQ(r.document().physicalBox.width, c.width) << c.style;
        EXPECT_FLOAT_EQ(r.document().physicalBox.height, c.height) << c.style;
    }
}

// The four-value padding is top, right, bottom, left, giving margins 10, 12, 14, 16; subfonts:
// true turns font embedding on, and the plain document shows it stays off by default.
TEST(RenderWalk, HtmlPaddingSetsMarginsAndSubfontsEmbedding) {
    const auto r = render(
        "<html style=\"padding: 10mm 12mm 14mm 16mm; subfonts: "
        "true\"><body><p>x</p></body></html>");
    EXPECT_FLOAT_EQ(r.root->pageMargins.top, 10);
    EXPECT_FLOAT_EQ(r.root->pageMargins.right, 12);
    EXPECT_FLOAT_EQ(r.root->pageMargins.bottom, 14);
    EXPECT_FLOAT_EQ(r.root->pageMargins.left, 16);
    EXPECT_TRUE(r.layout->fonts->embedFonts);

    const auto plain = render("<html><body><p>x</p></body></html>");
    EXPECT_FALSE(plain.layout->fonts->embedFonts);
}

// The keyword content "a, b" is split at the comma with the space dropped, giving two keywords; an
// ofd_type with empty content leaves the type "OFD".
TEST(RenderWalk, TitleAndMetaFillTheDocumentInformation) {
    const auto r = render(
        "<html><head><title>Annual report</title><meta name=\"author\" content=\"Li Wei\">"
        "<meta name=\"keyword\" content=\"a, b\"><meta name=\"ofd_type\" content=\"\">"
        "</head><body></body></html>");
    EXPECT_EQ(r.root->docInfo.title, "Annual report");
    EXPECT_EQ(r.root->docInfo.author, "Li Wei");
    EXPECT_EQ(r.root->docInfo.keywords, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(r.root->docType, "OFD");
    // The title's text makes no text object.
    for (const auto& [index, page] : r.document().pages) EXPECT_TRUE(page->objects.empty());
}

// Two divs share id "a" and only one destination is kept, the first one at top 10, the html
// padding. "#b" follows 20 + 300 mm of content, more than a 297 mm page holds.
TEST(RenderWalk, FirstElementNamingAnAnchorKeepsIt) {
    const auto r = render(
        "<html style=\"padding: 10mm\"><body>"
        "<div id=\"a\" style=\"height: 20mm\">one</div>"
        "<div id=\"a\" style=\"height: 300mm\">two</div><div id=\"b\">three</div></body></html>");
    const auto& destinations = r.document().namedDestinations;
    ASSERT_EQ(destinations.count("#a"), 1u);
    const ActionTarget& first = destinations.at("#a");
    EXPECT_EQ(first.kind, ACTION_GOTO);
    EXPECT_FLOAT_EQ(first.top, 10);  // the first div, at the top margin
    EXPECT_EQ(first.pageIndex, 0);
    EXPECT_EQ(first.pageId, r.document().pages.at(0)->id);
    // An element after a page's worth of content names a place on a later page.
    ASSERT_EQ(destinations.count("#b"), 1u);
    EXPECT_GT(destinations.at("#b").pageIndex, 0);
}

// After the walk the paragraph and the noblock div report zero height, even the 400 mm one, while
// the plain div keeps its 7 mm.
TEST(RenderWalk, ParagraphsAndNoblockElementsHaveNoHeightForPlacement) {
    auto r = render(
        "<html><body><p id=\"p\">text</p><div id=\"nb\" noblock style=\"height: 400mm\">x</div>"
        "<div id=\"d\" style=\"height: 7mm\"></div></body></html>");
    DOMNode* dom = r.layout->dom;
    EXPECT_FLOAT_EQ(elementById(dom, "p")->box.height, 0);
    EXPECT_FLOAT_EQ(elementById(dom, "nb")->box.height, 0);
    EXPECT_FLOAT_EQ(elementById(dom, "d")->box.height, 7);
}

// In "all" the later border-left of 5 mm does not win over the border shorthand. In "sides" index
// 0 holds the left width and index 3 the bottom one; the sides never set read 0.
TEST(RenderWalk, BorderWidths) {
    auto r = render(
        "<html><body><div id=\"all\" style=\"border: 2mm solid red; border-left: 5mm solid\"></div>"
        "<div id=\"sides\" style=\"border-left: 1mm solid; border-bottom: 3mm solid\"></div>"
        "</body></html>");
    const float* all = elementById(r.layout->dom, "all")->borderWidths;
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(all[i], 2) << i;  // "border" alone decides
    const float* sides = elementById(r.layout->dom, "sides")->borderWidths;
    EXPECT_FLOAT_EQ(sides[0], 1);
    EXPECT_FLOAT_EQ(sides[1], 0);
    EXPECT_FLOAT_EQ(sides[2], 0);
    EXPECT_FLOAT_EQ(sides[3], 3);
}

// The 600 mm div spreads over several pages, yet the header and the footer each make one
// document-wide object, two in all; summing fromFooter shows exactly one came from the footer.
TEST(RenderWalk, HeaderAndFooterAreDocumentWideWithTheirHideLists) {
    const auto r = render(
        "<html style=\"padding: 20mm\"><body>"
        "<header hide=\"0, 2\"><span>head</span></header>"
        "<footer hide=\"1\"><span>foot</span></footer>"
        "<div style=\"height: 600mm\">long</div></body></html>");
    const Document& doc = r.document();
    EXPECT_EQ(doc.headerHiddenPages, (std::unordered_set<int>{0, 2}));
    EXPECT_EQ(doc.footerHiddenPages, (std::unordered_set<int>{1}));
    size_t fromFooter = 0;
    for (const auto& [order, object] : doc.documentObjects) fromFooter += object->fromFooter;
    EXPECT_EQ(doc.documentObjects.size(), 2u);
    EXPECT_EQ(fromFooter, 1u);
}

// A footer set in the bottom margin (below the usable area) stands on every
// page; it makes no page of its own.
TEST(RenderWalk, FooterInTheBottomMarginMakesNoPage) {
    // With 297 mm height and 15 mm bottom padding the usable area ends at 282 mm, so a footer at
    // 285 mm lies in the margin; the anchor inside it still resolves to the only page.
    const auto r = render(
        "<html style=\"width: 210mm; height: 297mm; padding: 30mm 26mm 15mm 28mm\"><body>"
        "<p>one page of text</p>"
        "<footer style=\"top: 285mm; left: 28mm; width: 156mm\"><span id=\"f\">foot</span>"
        "</footer></body></html>");
    const Document& doc = r.document();
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_EQ(doc.documentObjects.size(), 1u);
    const auto link = doc.namedDestinations.find("#f");
    ASSERT_NE(link, doc.namedDestinations.end());
    EXPECT_EQ(link->second.pageId, doc.pages.at(0)->id);
}

// Commas and semicolons separate numbers and empty pieces are skipped, but a space does not
// separate: "1 3" reads as 13. Text without digits gives nothing, and an over-long number stops at
// 2147483647.
TEST(RenderWalk, HideListNumbers) {
    const struct {
        const char* text;
        std::unordered_set<int> pages;
    } cases[] = {
        {"1,3", {1, 3}},
        {"1, 3", {1, 3}},
        {"1 3", {13}},
        {"2;", {2}},
        {"0", {0}},
        {",,4,", {4}},
        {"", {}},
        {"x", {}},
        {"99999999999999", {2147483647}},  // saturates instead of overflowing
    };
    for (const auto& c : cases) {
        OFDRoot root;
        root.createDocument(210, 297);
        // The header is built by hand rather than rendered, and the 4 is the length of "hide";
        // passing true to parseHideList fills the header's set only.
        DOMNode* header = createDOMNode(TAG_HEADER);
        header->addAttribute("hide", 4, c.text, std::strlen(c.text));
        parseHideList(header, &root, true);
        EXPECT_EQ(root.document->headerHiddenPages, c.pages) << c.text;
        EXPECT_TRUE(root.document->footerHiddenPages.empty());
        freeDOMTree(header);
    }
}

// The inner box adds the html padding 10, the outer margin 5 and its own margin 7, so x is 22;
// only the outer div has a top margin, so y is 10 + 3 = 13.
TEST(RenderWalk, ElementBoxesAreAbsoluteOnTheirPage) {
    auto r = render(
        "<html style=\"padding: 10mm\"><body><div style=\"margin-left: 5mm; margin-top: 3mm\">"
        "<div id=\"inner\" style=\"margin-left: 7mm; height: 4mm\"></div></div>"
        "<div id=\"abs\" style=\"position: absolute; left: 50mm; top: 60mm; width: 5mm; height: "
        "5mm\"></div></body></html>");
    const DOMNode* inner = elementById(r.layout->dom, "inner");
    EXPECT_FLOAT_EQ(inner->box.x, 10 + 5 + 7);
    EXPECT_FLOAT_EQ(inner->box.y, 10 + 3);
    // An absolutely positioned element keeps its box relative to its parent.
    const DOMNode* absolute = elementById(r.layout->dom, "abs");
    EXPECT_FLOAT_EQ(absolute->box.x, 50);
    EXPECT_FLOAT_EQ(absolute->box.y, 60);
}

}  // namespace
