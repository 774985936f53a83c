// The table of contents: entries for the titled elements, added under the
// last nav element before the layout, with their destinations' names.
#include "layout/toc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "layout/dom.h"
#include "layout/layout_fixture.h"

using layouttest::elementById;

namespace {

// The entries under a nav element as "href|text|DIR_A_ID|margin".
std::vector<std::string> entriesOf(const DOMNode* nav) {
    std::vector<std::string> out;
    // A null nav gives an empty list, so the case without a nav compares against {}. Children that
    // are not anchors, such as the heading a document puts in the nav itself, are skipped.
    for (const DOMNode* a = nav != nullptr ? nav->firstChild : nullptr; a != nullptr;
         a = a->nextSibling) {
        if (a->type != TAG_A) continue;
        const DOMNode* text = a->firstChild;
        EXPECT_NE(text, nullptr);
        // EXPECT_NE records the failure without leaving the function; this skip keeps the later
        // lines from dereferencing a null text.
        if (text == nullptr) continue;
        EXPECT_EQ(text->type, TAG_TEXT);
        EXPECT_EQ(text->textFlags, TEXT_TOC_ENTRY);
        EXPECT_EQ(text->nextSibling, nullptr);
        // The margin must hold exactly one token. The ternaries here and below report a missing
        // margin without dereferencing it.
        const TokenList* margin = findStyleByName(text, "margin-left", false);
        EXPECT_NE(margin, nullptr);
        EXPECT_EQ(margin != nullptr ? margin->count : 0, 1);
        EXPECT_EQ(text->styles->propertyId, 0u);
        // Example: the first entry of the first case becomes "#DIR_1|A.0123456789|#DIR_1|0": the
        // href, the title with its fixed suffix, the anchor id stored on the text, and the margin
        // token.
        out.push_back(std::string(findAttribute(a, "href", false)) + "|" + text->text + "|" +
                      findAttribute(text, "DIR_A_ID", false) + "|" +
                      (margin != nullptr ? margin->tokens[0] : ""));
    }
    return out;
}

// The "DIR_ID" of every element with an id, in document order, as "id=DIR_n".
std::string destinationsOf(const DOMNode* root) {
    // Pre-order walk with an explicit stack, so depth costs no call stack. For a, a1, a1a, b it
    // yields "a=DIR_1 a1=DIR_2 a1a=DIR_3 b=DIR_4 ".
    std::string out;
    std::vector<const DOMNode*> pending{root};
    while (!pending.empty()) {
        const DOMNode* node = pending.back();
        pending.pop_back();
        const char* id = findAttribute(node, "id", false);
        const char* dir = findAttribute(node, "DIR_ID", false);
        if (id != nullptr && dir != nullptr) out += std::string(id) + "=" + dir + " ";
        // The root's own siblings are left out, so the walk stays inside root.
        if (node != root && node->nextSibling != nullptr) pending.push_back(node->nextSibling);
        // The child is pushed after the sibling so that it is popped first, which keeps document
        // order.
        if (node->firstChild != nullptr) pending.push_back(node->firstChild);
    }
    return out;
}

// In the first case, numbering follows document order with parents first, and the margin grows by
// 6 per titled ancestor: A at 0, A1 at 6, A1a at 12, then B back at 0.
TEST(Toc, EntriesUnderTheLastNav) {
    const struct {
        const char* name;
        const char* body;
        std::vector<std::string> entries;  // of the nav with id "toc"
        const char* destinations;
    } cases[] = {
        {"depths 0, 1 and 2, parents first",
         "<nav id=\"toc\"></nav><div id=\"a\" outline=\"A\"><div id=\"a1\" outline=\"A1\">"
         "<p id=\"a1a\" outline=\"A1a\">x</p></div></div><div id=\"b\" outline=\"B\"></div>",
         {"#DIR_1|A.0123456789|#DIR_1|0", "#DIR_2|A1.0123456789|#DIR_2|6",
          "#DIR_3|A1a.0123456789|#DIR_3|12", "#DIR_4|B.0123456789|#DIR_4|0"},
         "a=DIR_1 a1=DIR_2 a1a=DIR_3 b=DIR_4 "},
        {"two navs: the entries go into the last",
         "<nav id=\"first\"></nav><div id=\"a\" outline=\"A\">x</div><nav id=\"toc\"></nav>",
         {"#DIR_1|A.0123456789|#DIR_1|0"},
         "a=DIR_1 "},
        {"an empty title",
         "<nav id=\"toc\"></nav><div id=\"e\" outline=\"\">x</div>",
         {"#DIR_1|.0123456789|#DIR_1|0"},
         "e=DIR_1 "},
        {"a nav with content of its own keeps it first",
         "<nav id=\"toc\"><h1>Contents</h1></nav><div id=\"a\" outline=\"A\">x</div>",
         {"#DIR_1|A.0123456789|#DIR_1|0"},
         "a=DIR_1 "},
        {"no nav: destinations only", "<div id=\"a\" outline=\"A\">x</div>", {}, "a=DIR_1 "},
    };
    for (const auto& c : cases) {
        // A fresh document per case, so each case's names start again at DIR_1.
        layouttest::Document doc;
        DOMNode* root = doc.parse(std::string("<html><body>") + c.body + "</body></html>");
        buildToc(root);
        EXPECT_EQ(entriesOf(elementById(root, "toc")), c.entries) << c.name;
        EXPECT_EQ(destinationsOf(root), c.destinations) << c.name;
        // In the two-nav case, the first nav must stay empty.
        if (const DOMNode* first = elementById(root, "first")) {
            EXPECT_EQ(first->firstChild, nullptr) << c.name;
        }
        if (const DOMNode* nav = elementById(root, "toc")) {
            // A nav with its own content keeps it first, and the first anchor follows that content
            // directly.
            if (nav->firstChild != nullptr && nav->firstChild->type != TAG_A) {
                EXPECT_EQ(nav->firstChild->nextSibling->type, TAG_A) << c.name;
            }
        }
    }
}

TEST(Toc, EveryEntryIsOneLine) {
    // Tab, carriage return and line feed become spaces; other control
    // characters, the non-characters and stray bytes are dropped before the
    // title is measured, like in every text of the document.
    const struct {
        const char* outline;
        const char* text;
    } cases[] = {
        {"Line one\nline two", "Line one line two.0123456789"},
        {"Tab\there", "Tab here.0123456789"},
        {"CR\r\nLF", "CR  LF.0123456789"},
        {"Bell\x01"
         "char",
         "Bellchar.0123456789"},
        {"Not\xef\xbf\xbf"
         "char\x7f",
         "Notchar.0123456789"},
        {"Stray\xff byte", "Stray byte.0123456789"},
        {"\n", " .0123456789"},
    };
    for (const auto& c : cases) {
        layouttest::Document doc;
        // The tree is built by hand: nav is body's first child, so body->firstChild->firstChild is
        // its first anchor and the next firstChild is the entry text.
        DOMNode* html = doc.element(doc.root(), TAG_HTML);
        DOMNode* body = doc.element(html, TAG_BODY);
        doc.element(body, TAG_NAV);
        DOMNode* titled = doc.element(body, TAG_DIV);
        // 7 is the length of "outline".
        titled->addAttribute("outline", 7, c.outline, std::strlen(c.outline));
        buildToc(doc.root());
        const DOMNode* text = body->firstChild->firstChild->firstChild;
        ASSERT_NE(text, nullptr);
        // Example: "CR\r\nLF" gives two spaces, because the CR and the LF each become a space and
        // are not merged.
        EXPECT_STREQ(text->text, c.text);
    }
}

TEST(Toc, NamesAreNumberedFromOneInEveryRun) {
    // Each run uses its own document and must again start at DIR_1, so no count carries over
    // between calls.
    for (int run = 0; run < 2; ++run) {
        layouttest::Document doc;
        DOMNode* root = doc.parse(
            "<html><body><nav id=\"toc\"></nav><div outline=\"A\">a</div><div outline=\"B\">b"
            "</div></body></html>");
        const auto entries = collectTocEntries(root, nullptr);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].id, "DIR_1") << "run " << run;
        EXPECT_EQ(entries[1].id, "DIR_2") << "run " << run;
    }
}

TEST(Toc, DocumentsNestedVeryDeepAreCollected) {
    // 100,000 nested elements, every thousandth titled.
    constexpr int DEPTH = 100000;
    layouttest::Document doc;
    DOMNode* parent = doc.element(doc.root(), TAG_HTML);
    DOMNode* nav = doc.element(parent, TAG_NAV);
    // Titled levels are 0, 1000, 2000 and so on; there is no body here, and the nav is html's
    // first child.
    for (int level = 0; level < DEPTH; ++level) {
        parent = doc.element(parent, TAG_DIV);
        if (level % 1000 == 0) {
            const std::string title = "level " + std::to_string(level);
            parent->addAttribute("outline", 7, title.data(), title.size());
        }
    }
    buildToc(doc.root());
    int count = 0;
    // Entry k sits at level k*1000 with k titled ancestors, so its margin is k*6. The margin
    // counts only titled ancestors, not element depth: level 2000 gives 12.
    for (const DOMNode* a = nav->firstChild; a != nullptr; a = a->nextSibling, ++count) {
        const TokenList* margin = findStyleByName(a->firstChild, "margin-left", false);
        ASSERT_NE(margin, nullptr);
        EXPECT_EQ(std::string(margin->tokens[0]), std::to_string(count * 6));
    }
    // 100000 levels with one title in each 1000 give 100 entries.
    EXPECT_EQ(count, DEPTH / 1000);
}

TEST(Toc, EntriesAreLaidOutWithTheirMargin) {
    layouttest::Document doc;
    DOMNode* root = doc.parse(
        "<html><body style=\"font-size: 4mm\"><nav id=\"toc\" style=\"width: 150mm\"></nav>"
        "<div outline=\"One\"><div outline=\"Two\">x</div></div></body></html>");
    buildToc(root);
    doc.layOut();
    const DOMNode* nav = elementById(root, "toc");
    const DOMNode* first = nav->firstChild->firstChild;
    const DOMNode* second = nav->firstChild->nextSibling->firstChild;
    const YGNodeRef firstNode = layouttest::yogaNodeOf(doc.yoga(), first);
    const YGNodeRef secondNode = layouttest::yogaNodeOf(doc.yoga(), second);
    EXPECT_FLOAT_EQ(YGNodeLayoutGetLeft(firstNode), 0);
    // The second entry is nested once, so it starts at 6, the same margin shown in the entry
    // strings.
    EXPECT_FLOAT_EQ(YGNodeLayoutGetLeft(secondNode), 6);
    // The entry spans its line (less its margin), room for the dots.
    EXPECT_FLOAT_EQ(YGNodeLayoutGetWidth(firstNode), 150);
    // 150 less the margin of 6 gives 144. The narrower box still fits "Two" and its suffix on a
    // single line.
    EXPECT_FLOAT_EQ(YGNodeLayoutGetWidth(secondNode), 144);
    ASSERT_EQ(second->lines.size(), 1u);
    EXPECT_EQ(second->lines[0].text, "Two.0123456789");
}

}  // namespace
