/*
 * Builds a three-node tree, checks trimming and lookups that climb to ancestors, then frees it all
 * from the root.
 */
#include <gtest/gtest.h>

#include "layout/dom.h"

namespace {

TEST(DomSmoke, BuildsSearchesAndFreesATree) {
    DOMNode* root = createDOMNode(TAG_DOCUMENT);
    DOMNode* div = createDOMNode(TAG_DIV);
    appendChild(root, div);
    div->addAttribute("id", 2, "x", 1);
    addStyle(div, "width", 95, {"50", "%"});
    DOMNode* text = createDOMNode(TAG_TEXT);
    appendChild(div, text);
    text->setText("hi \n", 4);
    EXPECT_STREQ(text->text, "hi");
    // The text node has no attributes of its own; only the climbing lookup reaches the div's.
    EXPECT_STREQ(findAttribute(text, "id", true), "x");
    EXPECT_EQ(findAttribute(text, "id", false), nullptr);
    TokenList* width = findStyleById(text, 95, true);
    ASSERT_NE(width, nullptr);
    EXPECT_STREQ(width->tokens[1], "%");
    freeDOMTree(root);
}

}  // namespace
