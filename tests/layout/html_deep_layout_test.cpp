// A document nested far deeper than any real page: the parse caps the tree,
// so binding, layout (which recurse on depth) and freeing stay safe. (Text at
// every level would make the layout itself slow: the flexbox engine lays the
// capped subtree out again at every level that holds more than one child.)
#include <gtest/gtest.h>

#include <string>

#include "layout_fixture.h"

namespace {

TEST(DeepDocument, HundredThousandLevelsParseLayOutAndFree) {
    std::string html = "<html><body>";
    for (int i = 0; i < 100000; ++i) html += "<div>";
    html += "x";
    for (int i = 0; i < 100000; ++i) html += "</div>";
    layouttest::Document document;
    DOMNode* root = document.parse(html);
    document.layOut();
    // html, body, then divs down to the cap at depth 512; everything deeper
    // hangs from that one, in document order, the innermost text last.
    const DOMNode* node = root->firstChild->lastChild;  // body
    ASSERT_EQ(node->type, TAG_BODY);
    int depth = 2;
    while (node->firstChild != nullptr && node->firstChild->type == TAG_DIV) {
        node = node->firstChild;
        ++depth;
    }
    EXPECT_EQ(depth, 513);
    const DOMNode* capped = node->parent;
    EXPECT_EQ(capped->lastChild->type, TAG_TEXT);
    EXPECT_STREQ(capped->lastChild->text, "x");
    EXPECT_GT(YGNodeLayoutGetHeight(document.yoga()), 0);
}

}  // namespace
