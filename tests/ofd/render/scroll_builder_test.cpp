// Elements with an "overflow" style as scroll blocks through the render walk:
// their content is written in page coordinates inside the block, is not
// paginated on its own, and nested blocks nest.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "layout/dom.h"
#include "layout/layout_fixture.h"
#include "ofd/model/document.h"
#include "ofd/model/objects.h"
#include "ofd/model/ofd_root.h"
#include "ofd/model/text_object.h"
#include "render/builder_objects.h"
#include "render/render_fixture.h"

using rendertest::objectsOf;
using rendertest::render;

namespace {

// The page objects made for the text, with their page index.
struct Placed {
    // A null text and page -1 mean nothing was found.
    const TextObject* text = nullptr;
    int page = -1;
};

// Looks at each page's top-level objects and the direct children of scroll blocks, one level deep,
// and returns the first match in page order with its page index.
Placed findText(const Document& document, const std::string& text) {
    for (const auto& [index, page] : document.pages) {
        for (const auto& [order, object] : page->objects) {
            std::vector<const BaseObject*> candidates{object.get()};
            if (const auto* block = dynamic_cast<const ScrollObject*>(object.get())) {
                for (const auto& [o, child] : block->children) candidates.push_back(child.get());
            }
            for (const BaseObject* candidate : candidates) {
                const auto* t = dynamic_cast<const TextObject*>(candidate);
                if (t != nullptr && t->line.text == text) {
                    return {t, index};
                }
            }
        }
    }
    return {};
}

// The text object in any block, however deep.
Placed findTextAnywhere(const Document& document, const std::string& text) {
    // The page is not tracked here, so a match always reports page 0.
    for (const TextObject* candidate : objectsOf<TextObject>(document)) {
        if (candidate->line.text == text) return {candidate, 0};
    }
    return {};
}

// Compares by pointer among the page's top-level objects only, so an object held inside a block is
// not filed on the page; pages.at throws for a page that does not exist.
bool filedOn(const Document& document, int pageIndex, const BaseObject* object) {
    for (const auto& [order, filed] : document.pages.at(pageIndex)->objects) {
        if (filed.get() == object) return true;
    }
    return false;
}

// With no html padding the block's top equals the spacer height, so the spacer sets where the 60
// by 40 mm block at x 50 lands.
std::string document(const std::string& spacer, const std::string& blockStyle) {
    return "<html><body><div style=\"height: " + spacer +
           "\"></div>"
           "<div id=\"block\" style=\"margin-left: 50mm; width: 60mm; height: 40mm; " +
           blockStyle + "\"><p>inside</p></div><p>after</p></body></html>";
}

TEST(ScrollBuilder, ContentLiesInsideTheBlockAndWhatFollowsStaysWhereItWas) {
    // A 100 mm spacer puts the block at (50, 100, 60, 40); the checks below keep the text within x
    // 50 to 110 and y 100 to 140.
    const auto r = render(document("100mm", "overflow: hidden"));
    const auto blocks = objectsOf<ScrollObject>(r.document());
    ASSERT_EQ(blocks.size(), 1u);
    const ScrollObject& block = *blocks[0];
    EXPECT_TRUE(rendertest::boxIs(block.boundary, 50, 100, 60, 40));
    EXPECT_TRUE(filedOn(r.document(), 0, &block));

    const Placed inside = findText(r.document(), "inside");
    ASSERT_NE(inside.text, nullptr);
    ASSERT_EQ(block.children.size(), 1u);
    EXPECT_EQ(block.children.begin()->second.get(), inside.text);
    const Box& box = inside.text->boundary;
    EXPECT_GE(box.x, 50);
    EXPECT_GE(box.y, 100);
    EXPECT_LE(box.x + box.width, 110);
    EXPECT_LE(box.y + box.height, 140);

    // Without the block the same document places "after" at the same spot.
    const auto plain = render(document("100mm", ""));
    // The scrolled and plain renderings are compared object by object: same box for "after", same
    // box for "inside".
    const Placed after = findText(r.document(), "after");
    const Placed plainAfter = findText(plain.document(), "after");
    ASSERT_NE(after.text, nullptr);
    ASSERT_NE(plainAfter.text, nullptr);
    EXPECT_TRUE(rendertest::boxIs(after.text->boundary, plainAfter.text->boundary.x,
                                  plainAfter.text->boundary.y, plainAfter.text->boundary.width,
                                  plainAfter.text->boundary.height));
    // The block's content lies where the plain div's content lies.
    const Placed plainInside = findText(plain.document(), "inside");
    ASSERT_NE(plainInside.text, nullptr);
    EXPECT_TRUE(rendertest::boxIs(box, plainInside.text->boundary.x, plainInside.text->boundary.y,
                                  plainInside.text->boundary.width,
                                  plainInside.text->boundary.height));
}

TEST(ScrollBuilder, ContentIsNotPaginatedOnItsOwnAndTakesTheBlocksPage) {
    // The block crosses the first page's end and moves to the second page
    // with its content; nothing inside it records a shift of its own.
    const auto r = render(document("270mm", "overflow: auto"));
    const auto plain = render(document("270mm", ""));
    const auto blocks = objectsOf<ScrollObject>(r.document());
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_TRUE(rendertest::boxIs(blocks[0]->boundary, 50, 0, 60, 40));
    EXPECT_TRUE(filedOn(r.document(), 1, blocks[0]));
    const Placed inside = findText(r.document(), "inside");
    ASSERT_NE(inside.text, nullptr);
    EXPECT_LT(inside.text->boundary.y, 40);
    const Placed after = findText(r.document(), "after");
    const Placed plainAfter = findText(plain.document(), "after");
    ASSERT_NE(after.text, nullptr);
    // What follows the block keeps the page and y of the plain rendering, to within 1e-3.
    EXPECT_EQ(after.page, plainAfter.page);
    EXPECT_NEAR(after.text->boundary.y, plainAfter.text->boundary.y, 1e-3);
}

TEST(ScrollBuilder, ABlockInsideABlockIsItsChild) {
    // The outer block sits at x 10 after a 20 mm spacer; the inner one adds margin-left 5 and
    // margin-top 7, so it lies at x 15, y 27 with its 20 mm height, in page coordinates.
    const auto r = render(
        "<html><body><div style=\"height: 20mm\"></div>"
        "<div style=\"margin-left: 10mm; height: 50mm; overflow: hidden\">"
        "<div style=\"margin-left: 5mm; margin-top: 7mm; height: 20mm; overflow: scroll\">"
        "<p>deep</p></div></div></body></html>");
    const auto& objects = r.document().pages.at(0)->objects;
    // Page 0 holds only the outer block: the inner block and the text are filed inside their
    // blocks, not on the page.
    ASSERT_EQ(objects.size(), 1u);
    const auto* outer = dynamic_cast<const ScrollObject*>(objects.begin()->second.get());
    ASSERT_NE(outer, nullptr);
    ASSERT_EQ(outer->children.size(), 1u);
    const auto* inner = dynamic_cast<const ScrollObject*>(outer->children.begin()->second.get());
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(rendertest::boxIs(inner->boundary, 15, 27, inner->boundary.width, 20));
    ASSERT_EQ(inner->children.size(), 1u);
    const auto* text = dynamic_cast<const TextObject*>(inner->children.begin()->second.get());
    ASSERT_NE(text, nullptr);
    EXPECT_NEAR(text->boundary.x, 15, 1e-3);
    EXPECT_GE(text->boundary.y, 27);
    // Every object has an ID of its own, from one counter.
    EXPECT_LT(outer->id, inner->id);
    EXPECT_LT(inner->id, text->id);
    // The XML must show the inner block as a PageBlock that directly contains the text object.
    const std::string xml = rendertest::xmlOf(const_cast<ScrollObject&>(*outer));
    EXPECT_NE(xml.find("<PageBlock ID=\"" + std::to_string(inner->id) + "\"><TextObject"),
              std::string::npos)
        << xml;
}

// A reader takes a page part nested no deeper than 256 elements: blocks past
// 100 levels lie beside the deepest one, in the block above it, and their
// content stays where it was.
TEST(ScrollBuilder, BlocksPastTheDeepestLevelLieBesideTheDeepestOne) {
    // Each of the 300 divs opens inside the previous one and carries its own text "x" plus its
    // index; all are closed at the end, and the small font keeps the text small.
    const auto nested = [](const std::string& style) {
        std::string html = "<html><body style=\"font-size: 0.5mm\">";
        for (int i = 0; i < 300; ++i) {
            html += "<div id=\"s" + std::to_string(i) + "\" style=\"" + style + "\">x" +
                    std::to_string(i);
        }
        for (int i = 0; i < 300; ++i) html += "</div>";
        return html + "</body></html>";
    };
    const auto r = render(nested("overflow: hidden"));
    const auto blocks = objectsOf<ScrollObject>(r.document());
    // All 300 divs become blocks. Every block at the deepest level has an outer block one level
    // up, and the count check means 300 - MAX_SCROLL_LEVELS + 1 of them share that level while the
    // rest sit above it.
    ASSERT_EQ(blocks.size(), 300u);
    int deepest = 0;
    int atDeepest = 0;
    for (const ScrollObject* block : blocks) {
        deepest = std::max(deepest, block->level);
        if (block->level == MAX_SCROLL_LEVELS) {
            ++atDeepest;
            EXPECT_EQ(block->outer->level, MAX_SCROLL_LEVELS - 1);
        }
    }
    EXPECT_EQ(deepest, MAX_SCROLL_LEVELS);
    EXPECT_EQ(atDeepest, 300 - MAX_SCROLL_LEVELS + 1);
    // The plain rendering gives the reference positions; each text is found at any depth in the
    // scrolled one and must keep its box.
    const auto plain = render(nested(""));
    const auto texts = objectsOf<TextObject>(plain.document());
    ASSERT_EQ(texts.size(), 300u);
    for (const TextObject* text : texts) {
        const Placed scrolled = findTextAnywhere(r.document(), text->line.text);
        ASSERT_NE(scrolled.text, nullptr) << text->line.text;
        EXPECT_TRUE(rendertest::boxIs(scrolled.text->boundary, text->boundary.x, text->boundary.y,
                                      text->boundary.width, text->boundary.height))
            << text->line.text;
    }
    // The warning names s100 as the first div placed past the limit, and the line must end with a
    // newline.
    EXPECT_TRUE(
        rendertest::logHas("[LOG_WARN] scroll block <div id=\"s100\"> lies deeper than "
                           "100 blocks: it and every block deeper are placed at that "
                           "depth\n"));
}

}  // namespace
