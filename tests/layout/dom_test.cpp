/*
 * Checks each node function on its own: trimming, attribute and style lists, child links, ancestor
 * lookups, token lists and freeing. Tests free only the root, so freeDOMTree must release every
 * descendant.
 */
#include "layout/dom.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(DomNode, SetTextTrimsTrailingWhitespaceAndKeepsOldTextOnEmptyInput) {
    DOMNode* node = createDOMNode(TAG_TEXT);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->type, TAG_TEXT);
    EXPECT_EQ(node->text, nullptr);
    // Only trailing whitespace goes: the 13 bytes end in space, tab and newline, leaving 10 with
    // the leading space.
    node->setText(" lead kept \t\n", 13);
    EXPECT_STREQ(node->text, " lead kept");
    // A zero length counts as no input, so the earlier text stays.
    node->setText("ignored", 0);
    EXPECT_STREQ(node->text, " lead kept");
    node->setText("abcdef", 3);  // exactly that many bytes
    EXPECT_STREQ(node->text, "abc");
    // All six whitespace kinds are trimmed; the result is an empty string, not null.
    node->setText(" \t\r\n\v\f", 6);
    EXPECT_STREQ(node->text, "");
    freeDOMTree(node);
}

TEST(DomNode, AttributesGoToTheHeadOfTheList) {
    DOMNode* node = createDOMNode(TAG_DIV);
    node->addAttribute("", 0, "x", 1);
    EXPECT_EQ(node->attributes, nullptr);
    // A null value of length zero is stored as an empty string, which findAttribute returns
    // instead of null.
    node->addAttribute("hidden", 6, nullptr, 0);
    // Lengths bound the copies, so 4 bytes of "main-x" give "main"; the newest attribute becomes
    // the head of the list.
    node->addAttribute("id", 2, "main-x", 4);
    ASSERT_NE(node->attributes, nullptr);
    EXPECT_STREQ(node->attributes->name, "id");
    EXPECT_STREQ(node->attributes->value, "main");
    EXPECT_STREQ(node->attributes->next->name, "hidden");
    EXPECT_STREQ(node->attributes->next->value, "");
    EXPECT_STREQ(findAttribute(node, "hidden", false), "");
    EXPECT_EQ(findAttribute(node, "ID", false), nullptr);  // names are case-sensitive
    freeDOMTree(node);
}

TEST(DomNode, AppendChildKeepsCallOrder) {
    DOMNode* parent = createDOMNode(TAG_DIV);
    DOMNode* children[3];
    for (DOMNode*& child : children) {
        child = createDOMNode(TAG_P);
        appendChild(parent, child);
    }
    appendChild(parent, nullptr);
    EXPECT_EQ(parent->firstChild, children[0]);
    EXPECT_EQ(children[0]->nextSibling, children[1]);
    EXPECT_EQ(children[1]->nextSibling, children[2]);
    EXPECT_EQ(children[2]->nextSibling, nullptr);
    for (DOMNode* child : children) EXPECT_EQ(child->parent, parent);
    // Children linked by hand before appending are found and kept.
    DOMNode* byHand = createDOMNode(TAG_DIV);
    DOMNode* first = createDOMNode(TAG_SPAN);
    // Linked by hand, so the append below must find this child from firstChild and place the new
    // one after it.
    byHand->firstChild = first;
    first->parent = byHand;
    DOMNode* second = createDOMNode(TAG_SPAN);
    appendChild(byHand, second);
    EXPECT_EQ(first->nextSibling, second);
    freeDOMTree(parent);
    freeDOMTree(byHand);
}

TEST(DomNode, StyleSearchSkipsEmptyListsAndClimbsOnlyWhenAsked) {
    DOMNode* parent = createDOMNode(TAG_DIV);
    DOMNode* child = createDOMNode(TAG_SPAN);
    appendChild(parent, child);
    // The number is the style id that findStyleById matches; findStyleByName matches the name
    // instead.
    addStyle(parent, "color", 21, {"red", ""});
    addStyle(parent, "gap", 1, {"2mm", ""});
    addStyle(child, "color", 21, {"blue", ""});
    StyleAttribute* empty = addStyle(child, "color", 21, {});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->values->count, 0);

    // The child's non-empty color is found; without the climb flag the parent's red is never
    // reached.
    TokenList* color = findStyleById(child, 21, false);
    ASSERT_NE(color, nullptr);
    EXPECT_STREQ(color->tokens[0], "blue");  // the empty declaration is passed over
    // gap exists only on the parent, so only a climbing search finds it.
    EXPECT_EQ(findStyleByName(child, "gap", false), nullptr);
    TokenList* gap = findStyleByName(child, "gap", true);
    ASSERT_NE(gap, nullptr);
    EXPECT_STREQ(gap->tokens[0], "2mm");
    EXPECT_EQ(findStyleByName(child, "GAP", true), nullptr);
    EXPECT_EQ(findStyleById(child, 1, false), nullptr);
    EXPECT_EQ(findStyleById(nullptr, 21, true), nullptr);
    freeDOMTree(parent);
}

TEST(DomNode, FindAttributeClimbsToTheNearestAncestor) {
    DOMNode* root = createDOMNode(TAG_DOCUMENT);
    DOMNode* outer = createDOMNode(TAG_DIV);
    DOMNode* inner = createDOMNode(TAG_DIV);
    DOMNode* leaf = createDOMNode(TAG_TEXT);
    appendChild(root, outer);
    appendChild(outer, inner);
    appendChild(inner, leaf);
    outer->addAttribute("DIR_A_ID", 8, "outer", 5);
    inner->addAttribute("DIR_A_ID", 8, "inner", 5);
    // Climbing stops at the nearest ancestor holding the name, so inner shadows outer.
    EXPECT_STREQ(findAttribute(leaf, "DIR_A_ID", true), "inner");
    EXPECT_EQ(findAttribute(leaf, "DIR_A_ID", false), nullptr);
    EXPECT_EQ(findAttribute(leaf, "missing", true), nullptr);
    freeDOMTree(root);
}

TEST(DomNode, TokenListsGrowAndFree) {
    TokenList* list = createTokenList();
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(appendToken(list, "tok", 3));
    EXPECT_EQ(list->count, 20);
    EXPECT_EQ(list->capacity, 32);
    // freeTokenList empties the list in place and leaves the struct itself, which the test deletes
    // afterwards.
    freeTokenList(list);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list->capacity, 0);
    EXPECT_EQ(list->tokens, nullptr);
    freeTokenList(nullptr);
    delete list;
}

TEST(DomNode, FreeingLeavesRecordsOwnedElsewhereAlone) {
    // A stand-in for the layout result: only its address is held; freeing
    // the tree must not touch it.
    alignas(16) static char layout[64];
    // A known byte pattern, so any write during freeing would change layout[0].
    std::memset(layout, 0x5A, sizeof layout);
    DOMNode* root = createDOMNode(TAG_DOCUMENT);
    DOMNode* node = createDOMNode(TAG_DIV);
    appendChild(root, node);
    root->layout = reinterpret_cast<LayoutResult*>(layout);
    // Two nodes hold the same layout address; freeing must not release it through either.
    node->layout = root->layout;
    node->lines.push_back(TextLine{});
    freeDOMTree(root);
    EXPECT_EQ(layout[0], 0x5A);
    freeDOMTree(nullptr);
}

TEST(DomNode, FreesDeepAndWideTreesWithoutRecursion) {
    DOMNode* root = createDOMNode(TAG_DOCUMENT);
    DOMNode* current = root;
    // 200,000 levels deep, then as many siblings: a free recursing per level would need that many
    // stack frames.
    for (int i = 0; i < 200000; ++i) {
        DOMNode* child = createDOMNode(TAG_DIV);
        appendChild(current, child);
        current = child;
    }
    for (int i = 0; i < 200000; ++i) appendChild(root, createDOMNode(TAG_SPAN));
    freeDOMTree(root);
}

TEST(DomNode, AddStyleListTakesTheList) {
    DOMNode* node = createDOMNode(TAG_DIV);
    TokenList* values = createTokenList();
    appendToken(values, "50", 2);
    appendToken(values, "%", 1);
    StyleAttribute* style = addStyleList(node, "width", 95, values);
    ASSERT_NE(style, nullptr);
    // The given list is stored itself, not copied, so freeDOMTree releases it and the test never
    // frees it.
    EXPECT_EQ(style->values, values);
    EXPECT_EQ(node->styles, style);
    EXPECT_STREQ(findStyleById(node, 95, false)->tokens[1], "%");
    freeDOMTree(node);
}

}  // namespace
