/*
 * Tests buildTextObject, which turns a text node's measured lines into text objects filed on the
 * pages of an OFDRoot. The fixture builds a document, div and text node by hand, gives the node
 * lines from line(), a font record and a 210 by 297 page with 10 mm margins, and build() runs the
 * builder once and then collects what landed on the pages. The cases check vertical placement,
 * empty lines, alignment, contents-line widths, inherited styles, the font's resource ID, links
 * and routing into a scroll block. The last test lays out a real paragraph instead and checks that
 * the written XML matches the measured values.
 */
#include <gtest/gtest.h>

#include "layout/css_property_ids.h"
#include "layout/layout_fixture.h"
#include "layout/layout_result.h"
#include "ofd/model/ofd_root.h"
#include "ofd/model/text_object.h"
#include "ofd/render/builders.h"
#include "ofd_test_support.h"

using ofdtest::Tree;
using ofdtest::XmlPart;

namespace {

// Each byte of the text gets a 2 mm advance and glyph 68; the builder copies fontHeight into the
// boundary height and ascent into the copy's top.
TextLine line(const std::string& text, float top, float offsetX = 0, float width = 30) {
    TextLine result;
    result.text = text;
    result.advances.assign(text.size(), 2.0f);
    result.glyphIds.assign(text.size(), 68);
    result.fontHeight = 4.5f;
    result.ascent = 3.5f;
    result.top = top;
    result.offsetX = offsetX;
    result.width = width;
    return result;
}

// A text node with hand-made measured lines inside a div, and a package
// record to build into.
class TextBuilder : public ::testing::Test {
  protected:
    // Pagination is cleared before the document is made; the text node is placed at x 20, y 40
    // with a 100 by 20 box, and the font record is shared through the layout result.
    void SetUp() override {
        clearPagination();
        root.createDocument(210, 297);
        root.setPageMargins(PageMargins{10, 10, 10, 10});
        fonts.name = "WenQuanYi Zen Hei";
        layout.fonts = &fonts;
        tree.reset(createDOMNode(TAG_DOCUMENT));
        div = ofdtest::child(tree.get(), TAG_DIV);
        text = ofdtest::child(div, TAG_TEXT);
        text->layout = &layout;
        text->textFlags = TEXT_PLAIN;
        text->box = Box{20, 40, 100, 20};
    }

    // The static_cast assumes that every page object is a text object, which holds as long as only
    // buildTextObject has run; pages and objects are walked in map order.
    std::vector<TextObject*> build() {
        PlacementInfo placement;
        buildTextObject(text, &root, placement);
        std::vector<TextObject*> made;
        for (auto& [index, page] : root.document->pages) {
            for (auto& [order, object] : page->objects) {
                made.push_back(static_cast<TextObject*>(object.get()));
            }
        }
        return made;
    }

    OFDRoot root;
    FontRecord fonts;
    LayoutResult layout;
    Tree tree;
    DOMNode* div = nullptr;
    DOMNode* text = nullptr;
};

// Tops 0, 5.5 and 11 give y 40, 45.5 and 51; the builder also writes the ascent back into the
// node's own line, as the last check shows.
TEST_F(TextBuilder, EveryLineAtTheNodesYPlusItsTop) {
    text->lines = {line("first", 0), line("second", 5.5f), line("third", 11)};
    const auto made = build();
    ASSERT_EQ(made.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(made[i]->boundary.y, 40 + 5.5f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(made[i]->boundary.height, 4.5f);
        EXPECT_FLOAT_EQ(made[i]->boundary.width, 30);
        EXPECT_FLOAT_EQ(made[i]->line.top, 3.5f);  // the copy's top holds the ascent
        EXPECT_FLOAT_EQ(made[i]->fontSize, 3.0f);  // no font-size anywhere: 3
        EXPECT_EQ(made[i]->fontId, 1);
    }
    EXPECT_FLOAT_EQ(text->lines[1].top, 3.5f);
}

TEST_F(TextBuilder, LeadingEmptyLineLeavesItsGap) {
    // An empty first line makes no object but keeps its 5.5 gap, so "abc" lands at 40 + 5.5.
    TextLine empty = line("", 0);
    empty.advances.clear();
    text->lines = {empty, line("abc", 5.5f), line("def", 11)};
    const auto made = build();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_FLOAT_EQ(made[0]->boundary.y, 45.5f);
    EXPECT_FLOAT_EQ(made[1]->boundary.y, 51);
}

TEST_F(TextBuilder, AlignmentOffsetMovesTheBoundaryNotTheText) {
    // Measured in a wider row, its box then given the node's width (100 at
    // x 20): the last line is aligned in the box, once.
    TextLine right = line("right", 5.5f, 0, 10);
    right.end = 10;
    right.align = TextAlign::Right;
    text->lines = {line("first", 0, 0, 10), right};
    // Right-aligned in the node's 100 wide box at x 20, the 10 wide line starts at 110; the node's
    // line is reset to Left and the copy's offsetX to 0 so the shift is applied once, and TextCode
    // stays at X 0, Y 3.5.
    const auto made = build();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_FLOAT_EQ(made[0]->boundary.x, 20);
    EXPECT_FLOAT_EQ(made[1]->boundary.x, 20 + 100 - 10);
    EXPECT_FLOAT_EQ(made[1]->line.offsetX, 0);
    EXPECT_EQ(text->lines[1].align, TextAlign::Left);
    XmlPart part;
    made[1]->write(part.root, nullptr);
    EXPECT_NE(part.children().find("<ofd:TextCode X=\"0\" Y=\"3.5\""), std::string::npos)
        << part.children();
}

TEST_F(TextBuilder, TableOfContentsLineKeepsTheNodesWidth) {
    // Only the contents line that carries all the reference characters keeps
    // its node's width (for the dots); each line knows how many it carries.
    const struct {
        const char* name;
        int flags;
        std::vector<std::string> lines;
        std::vector<float> widths;
        std::vector<int> referenceChars;
    } cases[] = {
        {"a title on one line", TEXT_TOC_ENTRY, {"Intro.0123456789"}, {100}, {11}},
        {"a title broken over lines",
         TEXT_TOC_ENTRY,
         {"A long", "title.0123456789"},
         {30, 100},
         {0, 11}},
        {"the reference characters broken too",
         TEXT_TOC_ENTRY,
         {"title.0123", "456789"},
         {30, 30},
         {5, 6}},
        {"plain text ending in the same characters", TEXT_PLAIN, {"Intro.0123456789"}, {30}, {0}},
    };
    for (const auto& c : cases) {
        // SetUp runs again per case to rebuild the tree and the document before new lines are
        // pushed.
        SetUp();
        text->textFlags = c.flags;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            text->lines.push_back(line(c.lines[i], 5.5f * static_cast<float>(i)));
        }
        const auto made = build();
        ASSERT_EQ(made.size(), c.lines.size()) << c.name;
        for (size_t i = 0; i < made.size(); ++i) {
            EXPECT_FLOAT_EQ(made[i]->boundary.width, c.widths[i]) << c.name << " line " << i;
            EXPECT_EQ(made[i]->tocReferenceChars, c.referenceChars[i]) << c.name << " line " << i;
        }
    }
}

TEST_F(TextBuilder, StylesFromTheNodeAndItsAncestors) {
    // Styles are set on the div and reach the text through its ancestor. "bold" is written as 900
    // and "700" as is, "normal" writes no Weight, and with no font-size the size is 3. The colour
    // #0000ff80 writes 0 0 255 and moves 0x80 = 128 into alpha.
    const struct {
        const char* name;
        std::vector<const char*> size;
        std::vector<const char*> weight;
        std::vector<const char*> color;
        const char* expectSize;
        const char* expectWeight;  // "" for none
        const char* expectColor;
        int alpha;
    } cases[] = {
        {"bold", {"3.5", "mm"}, {"bold"}, {}, "3.5", "900", "0 0 0", 255},
        {"weight 700", {"12.34", "px"}, {"700"}, {}, "12.34", "700", "0 0 0", 255},
        {"normal weight", {}, {"normal"}, {"#", "ff", "00", "00"}, "3", "", "255 0 0", 255},
        {"half-transparent colour",
         {"4"},
         {},
         {"#", "00", "00", "ff", "80"},
         "4",
         "",
         "0 0 255",
         128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (!c.size.empty()) addStyle(div, "font-size", CSS_FONT_SIZE, c.size);
        if (!c.weight.empty()) addStyle(div, "font-weight", CSS_FONT_WEIGHT, c.weight);
        if (!c.color.empty()) addStyle(div, "color", CSS_COLOR, c.color);
        text->lines = {line("x", 0)};
        const auto made = build();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->alpha, c.alpha);
        XmlPart part;
        made[0]->write(part.root, nullptr);
        const std::string xml = part.children();
        EXPECT_NE(xml.find(std::string("Size=\"") + c.expectSize + "\""), std::string::npos) << xml;
        // An empty expected weight means the XML must not mention Weight at all.
        if (*c.expectWeight) {
            EXPECT_NE(xml.find(std::string("Weight=\"") + c.expectWeight + "\""), std::string::npos)
                << xml;
        } else {
            EXPECT_EQ(xml.find("Weight"), std::string::npos) << xml;
        }
        EXPECT_NE(xml.find(std::string("<ofd:FillColor Value=\"") + c.expectColor + "\"/>"),
                  std::string::npos)
            << xml;
    }
}

TEST_F(TextBuilder, FontTakesItsResourceIdOnceAtFirstUse) {
    // A second text node under the same div is built with its own placement after build() has run
    // for the first.
    DOMNode* second = ofdtest::child(div, TAG_TEXT);
    second->layout = &layout;
    second->box = Box{20, 80, 100, 5};
    second->lines = {line("again", 0)};
    text->lines = {line("first", 0)};
    build();
    // The font gets resource ID 1 on first use and keeps it on the second build.
    EXPECT_EQ(fonts.resourceId, 1);
    PlacementInfo placement;
    buildTextObject(second, &root, placement);
    EXPECT_EQ(fonts.resourceId, 1);
    EXPECT_EQ(placement.pageId, 3);  // object 2, page 3: the font took ID 1
}

TEST_F(TextBuilder, LinkOfTheEnclosingAnchorAndItsDestinationName) {
    // The anchor carries both href and DIR_A_ID; the text under it takes them as linkHref and
    // linkTarget, and its contents-entry flag is copied as well.
    DOMNode* a = ofdtest::child(div, TAG_A);
    ofdtest::attribute(a, "href", "#sec1");
    ofdtest::attribute(a, "DIR_A_ID", "#sec1");
    DOMNode* linked = ofdtest::child(a, TAG_TEXT);
    linked->layout = &layout;
    linked->textFlags = TEXT_TOC_ENTRY;
    linked->box = Box{20, 40, 100, 5};
    linked->lines = {line("Section", 0)};
    text = linked;
    const auto made = build();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->linkHref, "#sec1");
    EXPECT_EQ(made[0]->linkTarget, "#sec1");
    EXPECT_EQ(made[0]->textFlags, TEXT_TOC_ENTRY);
}

TEST_F(TextBuilder, TextInAScrollBlockGoesToTheBlock) {
    // The block is filed on the page and registered in scrollBlocks for the div, so text under
    // that div goes into the block's children in page coordinates (y 40 = box y + top 0), and the
    // page still holds just the block.
    auto* block = new ScrollObject(div);
    PlacementInfo placement;
    root.addObject(DRAW_ORDER_FRONT, block, placement);
    root.scrollBlocks.set(div, block);
    text->lines = {line("inside", 0)};
    PlacementInfo textPlacement;
    buildTextObject(text, &root, textPlacement);
    ASSERT_EQ(block->children.size(), 1u);
    EXPECT_FLOAT_EQ(block->children.begin()->second->boundary.y, 40);
    EXPECT_EQ(root.document->pages.at(0)->objects.size(), 1u);
}

// A paragraph measured with a real font: what is written matches what was
// measured.
TEST(TextBuilderMeasured, SizeAdvancesAndGlyphsAreTheMeasuredOnes) {
    // A real layout with a real font: the 40 mm wide paragraph at 3.5 mm holds 11 ideographs (38.5
    // mm, 12 would need 42), so the text breaks into two lines.
    clearPagination();
    layouttest::Document doc;
    DOMNode* html = doc.element(doc.root(), TAG_HTML);
    DOMNode* body = doc.element(html, TAG_BODY);
    DOMNode* p = doc.element(
        body, TAG_P,
        {{"width", CSS_WIDTH, {"40", "mm"}}, {"font-size", CSS_FONT_SIZE, {"3.5", "mm"}}});
    DOMNode* text = doc.text(p,
                             "\xe5\x8f\x91\xe7\xa5\xa8\xe5\x8f\xb7\xe7\xa0\x81"
                             "\xe5\x8f\x91\xe7\xa5\xa8\xe5\x8f\xb7\xe7\xa0\x81"
                             "\xe5\x8f\x91\xe7\xa5\xa8\xe5\x8f\xb7\xe7\xa0\x81"
                             "\xe5\x8f\x91\xe7\xa5\xa8");  // 14 ideographs: 11 + 3 at 3.5 each
    doc.layOut();
    ASSERT_EQ(text->lines.size(), 2u);
    // The box is set by hand so the expected positions are 15, 20 whatever the layout chose.
    text->box = Box{15, 20, 40, 10};
    OFDRoot root;
    root.createDocument(210, 297);
    root.setPageMargins(PageMargins{10, 10, 10, 10});
    PlacementInfo placement;
    buildTextObject(text, &root, placement);
    const auto& objects = root.document->pages.at(0)->objects;
    ASSERT_EQ(objects.size(), 2u);
    auto* second = static_cast<TextObject*>(std::next(objects.begin())->second.get());
    // Ascent and line height come from the font's ascender, descender and units per em scaled to
    // 3.5 mm; the second line sits one line height below y 20.
    const float ascent = 3.5f * layouttest::WQY_ASCENDER / layouttest::WQY_UPEM;
    const float height =
        3.5f * (layouttest::WQY_ASCENDER - layouttest::WQY_DESCENDER) / layouttest::WQY_UPEM;
    EXPECT_FLOAT_EQ(second->boundary.y, 20 + height);
    EXPECT_FLOAT_EQ(second->boundary.height, height);
    XmlPart part;
    second->write(part.root, nullptr);
    const std::string xml = part.children();
    EXPECT_NE(xml.find("Size=\"3.5\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("DeltaX=\"3.5 3.5 3.5\""), std::string::npos) << xml;
    // Y is the ascent written with 3 significant digits; every glyph written must also be recorded
    // as used in the font record.
    EXPECT_NE(xml.find("Y=\"" + formatSignificant(ascent, 3) + "\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ofd:Glyphs>" + joinInts(second->line.glyphIds) + "</ofd:Glyphs>"),
              std::string::npos)
        << xml;
    for (int glyph : second->line.glyphIds) EXPECT_EQ(doc.fonts()->usedGlyphs.count(glyph), 1u);
}

}  // namespace
