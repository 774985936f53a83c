// The document outline: items from "outline" attributes, nested as their
// elements nest, each jumping to its element's own place; and the tree
// written into Document.xml right after the pages.
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <map>
#include <string>

#include "layout/dom.h"
#include "ofd/model/document.h"
#include "ofd/model/ofd_root.h"
#include "ofd/model/outline.h"
#include "ofd_test_support.h"
#include "render/render_fixture.h"

using ofdtest::childNamed;
using ofdtest::XmlPart;
using rendertest::render;

namespace {

std::string attr(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) return "<none>";
    std::string text = reinterpret_cast<const char*>(value);
    xmlFree(value);
    return text;
}

std::string nameOf(const xmlNode* node) {
    return reinterpret_cast<const char*>(node->name);
}

// The written items as "Title@page(nested...)": "@page" (the page index of
// the Dest's PageID) only for items with a destination.
std::string shapeOf(const xmlNode* parent, const std::map<int, int>& indexOfPageId) {
    std::string out;
    for (const xmlNode* c = parent->children; c != nullptr; c = c->next) {
        if (c->type != XML_ELEMENT_NODE || nameOf(c) != "OutlineElem") continue;
        if (!out.empty()) out += " ";
        out += attr(c, "Title");
        const xmlNode* dest =
            childNamed(childNamed(childNamed(childNamed(c, "Actions"), "Action"), "Goto"), "Dest");
        if (dest != nullptr)
            out += "@" + std::to_string(indexOfPageId.at(std::stoi(attr(dest, "PageID"))));
        const std::string nested = shapeOf(c, indexOfPageId);
        if (!nested.empty()) out += "(" + nested + ")";
    }
    return out;
}

// The Outlines element of the rendered document, in the shape above; "none"
// when Document.xml has no Outlines element.
std::string outlineOf(const rendertest::Rendered& r) {
    XmlPart part;
    r.document().write(part.root);
    const xmlNode* outlines = childNamed(part.tree(), "Outlines");
    if (outlines == nullptr) return "none";
    std::map<int, int> indexOfPageId;
    for (const auto& [index, page] : r.document().pages) indexOfPageId[page->id] = index;
    return shapeOf(outlines, indexOfPageId);
}

std::string html(const std::string& body) {
    return "<html style=\"padding: 10mm\"><body style=\"font-size: 4mm\">" + body +
           "</body></html>";
}

TEST(Outline, ItemsNestLikeTheirElements) {
    const struct {
        const char* name;
        const char* body;
        const char* outline;
    } cases[] = {
        {"sibling sections, the first with a nested item",
         "<div outline=\"A\"><p outline=\"A1\">a1</p></div><div outline=\"B\">b</div>",
         "A@0(A1@0) B@0"},
        {"plain elements between an item and its parent",
         "<div outline=\"A\"><div><section><span outline=\"A1\">x</span></section></div>"
         "<div outline=\"A2\">y</div></div>",
         "A@0(A1@0 A2@0)"},
        {"three levels",
         "<div outline=\"1\"><div outline=\"1.1\"><div outline=\"1.1.1\">x</div></div></div>"
         "<div outline=\"2\">y</div>",
         "1@0(1.1@0(1.1.1@0)) 2@0"},
        {"noclick: the title only, nested items keep their destinations",
         "<div outline=\"N\" noclick><div outline=\"N1\">x</div></div>", "N(N1@0)"},
        {"an empty title is written", "<div outline=\"\">x</div>", "@0"},

        {"an embed makes no item", "<embed outline=\"E\" src=\"a.txt\"><div outline=\"D\">d</div>",
         "D@0"},
        {"an item after a page break jumps to its page",
         "<div outline=\"one\">1</div><div outline=\"two\" style=\"page-break-before: always\">"
         "2</div>",
         "one@0 two@1"},
        {"no outline attribute", "<div>plain</div>", "none"},
    };
    for (const auto& c : cases) {
        const auto r = render(html(c.body));
        EXPECT_EQ(outlineOf(r), c.outline) << c.name;
    }
}

TEST(Outline, TitlesLoseOnlyTheCharactersXmlForbids) {
    const struct {
        const char* title;
        const char* written;
    } cases[] = {
        {"a\tb\nc\x01", "a\tb\nc"},
        {"\x01", ""},  // the attribute is required: written empty
        {"", ""},
    };
    for (const auto& c : cases) {
        OFDRoot root;
        root.createDocument(210, 297);
        auto* item = new OutlineObject();
        item->title = c.title;
        root.addOutline(item);
        XmlPart part;
        generateOutlineXML(part.root, root.document->outlines);
        const xmlNode* element = childNamed(part.tree(), "OutlineElem");
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(attr(element, "Title"), c.written);
    }
}

TEST(Outline, BodyWithoutPlacementIsATopLevelItemWithoutDestination) {
    const auto r = render(
        "<html><body outline=\"Report\"><div outline=\"A\">a</div><div outline=\"B\">b</div>"
        "</body></html>");
    EXPECT_EQ(outlineOf(r), "Report(A@0 B@0)");
}

TEST(Outline, ItemJumpsToTheElementsOwnTopNotItsLastObject) {
    // A bordered, shaded block pushed onto the second page: its bottom border
    // is the last object drawn for it, its own top is where a reader lands.
    const auto r =
        render(html("<div style=\"height: 270mm\">filler</div>"
                    "<div id=\"box\" outline=\"Box\" style=\"height: 40mm; margin-left: 5mm; "
                    "border: 1mm solid black; background-color: #eeeeee\">content</div>"));
    const auto& outlines = r.document().outlines;
    ASSERT_EQ(outlines.size(), 1u);
    const ActionTarget& anchor = r.document().namedDestinations.at("#box");
    EXPECT_EQ(outlines[0]->pageId, r.document().pages.at(1)->id);
    EXPECT_EQ(outlines[0]->pageId, anchor.pageId);
    EXPECT_FLOAT_EQ(outlines[0]->top, 10);  // the top margin of page 2
    EXPECT_FLOAT_EQ(outlines[0]->left, 15);
    EXPECT_FLOAT_EQ(outlines[0]->top, anchor.top);
}

TEST(Outline, OutlinesFollowPagesInTheDocumentPart) {
    const auto r = render(html("<div outline=\"A\">a</div>"));
    XmlPart part;
    r.document().write(part.root);
    std::string order;
    for (const xmlNode* c = part.tree()->children; c != nullptr; c = c->next) {
        order += nameOf(c) + " ";
    }
    EXPECT_EQ(order, "CommonData Pages Outlines ");
    const xmlNode* dest = childNamed(
        childNamed(
            childNamed(childNamed(childNamed(childNamed(part.tree(), "Outlines"), "OutlineElem"),
                                  "Actions"),
                       "Action"),
            "Goto"),
        "Dest");
    ASSERT_NE(dest, nullptr);
    EXPECT_EQ(attr(dest, "Type"), "XYZ");
    EXPECT_EQ(attr(dest, "Left"), "10");
    EXPECT_EQ(attr(dest, "Top"), "10");
    EXPECT_EQ(attr(dest->parent->parent, "Event"), "CLICK");
}

// A reader takes a Document part nested no deeper than 256 elements: items
// past 100 levels follow the deepest one, in document order, and the first of
// them is named in a warning.
TEST(Outline, ItemsPastTheDeepestLevelFollowTheDeepestOne) {
    std::string body;
    for (int i = 0; i < 300; ++i) body += "<div outline=\"L" + std::to_string(i) + "\">";
    for (int i = 0; i < 300; ++i) body += "</div>";
    const auto r = render(html(body));
    ASSERT_EQ(r.document().outlines.size(), 1u);
    // L0 to L99 each in the one before; L100 to L299 after L99, in L98.
    const OutlineObject* item = r.document().outlines[0].get();
    for (int level = 1; level < MAX_OUTLINE_LEVELS; ++level) {
        EXPECT_EQ(item->title, "L" + std::to_string(level - 1));
        EXPECT_EQ(item->level, level);
        item = item->firstChild;
        ASSERT_NE(item, nullptr);
    }
    int next = MAX_OUTLINE_LEVELS - 1;
    for (; item != nullptr; item = item->nextSibling) {
        EXPECT_EQ(item->title, "L" + std::to_string(next++));
        EXPECT_EQ(item->level, MAX_OUTLINE_LEVELS);
        EXPECT_EQ(item->firstChild, nullptr);
        EXPECT_NE(item->pageId, 0);
    }
    EXPECT_EQ(next, 300);
    EXPECT_TRUE(
        rendertest::logHas("[LOG_WARN] outline item \"L100\" lies deeper than 100 levels: "
                           "it and every item deeper are placed at that depth\n"));

    OutlineObject top;
    auto* nested = new OutlineObject();
    EXPECT_TRUE(appendOutlineChild(&top, nested));
    EXPECT_EQ(nested->level, 2);
}

// Data-driven outlines: tens of thousands of items, appended, written and
// freed in linear time and without deep recursion.
TEST(Outline, LargeTreesAreBuiltWrittenAndFreed) {
    const struct {
        const char* name;
        int count;
        bool nested;  // each item inside the previous one, else all siblings
    } cases[] = {
        {"50,000 siblings", 50000, false},
        {"5,000 nested items", 5000, true},
    };
    for (const auto& c : cases) {
        OFDRoot root;
        root.createDocument(210, 297);
        auto* top = new OutlineObject();
        top->title = "top";
        top->pageId = 7;
        root.addOutline(top);
        OutlineObject* parent = top;
        for (int i = 0; i < c.count; ++i) {
            auto* item = new OutlineObject();
            item->title = std::to_string(i);
            item->pageId = 7;
            appendOutlineChild(parent, item);
            if (c.nested) parent = item;
        }
        XmlPart part;
        generateOutlineXML(createChild(part.root, "Outlines", ""), root.document->outlines);
        const xmlNode* outlines = childNamed(part.tree(), "Outlines");
        ASSERT_NE(outlines, nullptr) << c.name;
        // Every item written once, in order.
        int written = 0;
        int expected = 0;
        bool inOrder = true;
        for (const xmlNode* n = outlines->children; n != nullptr;) {
            if (nameOf(n) == "OutlineElem") {
                if (written > 0) inOrder &= attr(n, "Title") == std::to_string(expected++);
                ++written;
            }
            const xmlNode* nested = childNamed(n, "OutlineElem");
            if (c.nested || written == 1) {
                n = nested != nullptr ? nested : n->next;
            } else {
                n = n->next;
            }
        }
        EXPECT_EQ(written, c.count + 1) << c.name;
        EXPECT_TRUE(inOrder) << c.name;
        root.document.reset();  // frees the tree without deep recursion
    }
}

}  // namespace
