#include "htmlcss/document.h"

#include <gtest/gtest.h>

#include "htmlcss/nesting_guard.h"
#include "test_document.h"

namespace htmlcss {
namespace {

using testing::byId;
using testing::elements;
using testing::parseDocument;

TEST(Document, BuildsTheWholeTreeInDocumentOrder) {
    const auto document = parseDocument("<!DOCTYPE html><!-- top --><title>T</title><p>a<b>b</b>c");
    const Node& root = document->root();
    ASSERT_NE(root.firstChild, nullptr);
    EXPECT_EQ(root.firstChild->kind, NodeKind::Comment);
    EXPECT_EQ(root.firstChild->data, " top ");
    const Node* html = root.firstChild->nextSibling;
    ASSERT_NE(html, nullptr);
    EXPECT_EQ(html->name, "html");
    EXPECT_EQ(html->depth, 1u);
    std::string names;
    for (const Node* element : elements(*document)) names += element->name + " ";
    EXPECT_EQ(names, "html head title body p b ");
    const Node* p = elements(*document)[4];
    EXPECT_EQ(p->textContent(), "abc");
    EXPECT_EQ(p->firstChild->kind, NodeKind::Text);
    EXPECT_EQ(p->lastChild->data, "c");
}

TEST(Document, ElementNumbers) {
    const auto document = parseDocument(
        "<a></a><div></div><p></p><span></span><svg></svg><x-card></x-card><PageNum></PageNum>"
        "<x-card></x-card><plaintext>");
    std::vector<uint32_t> numbers;
    for (const Node* element : elements(*document)) numbers.push_back(element->tag);
    // html head body a div p span svg x-card pagenum x-card plaintext
    ASSERT_EQ(numbers.size(), 12u);
    EXPECT_EQ(numbers[0], 101u);
    EXPECT_EQ(numbers[1], 97u);
    EXPECT_EQ(numbers[2], 31u);
    EXPECT_EQ(numbers[3], 6u);
    EXPECT_EQ(numbers[4], 51u);
    EXPECT_EQ(numbers[5], 145u);
    EXPECT_EQ(numbers[6], 168u);
    EXPECT_EQ(numbers[7], 175u);
    EXPECT_EQ(numbers[8], TAG_FIRST_UNKNOWN);
    EXPECT_EQ(numbers[9], TAG_FIRST_UNKNOWN + 1);
    EXPECT_EQ(numbers[10], TAG_FIRST_UNKNOWN);
    EXPECT_EQ(numbers[11], 149u);
    EXPECT_EQ(document->tagName(TAG_FIRST_UNKNOWN + 1), "pagenum");
}

TEST(Document, KnownElementNumbersAreFixedAndDistinct) {
    const std::pair<const char*, uint32_t> quoted[] = {
        {"a", 6},       {"audio", 21},      {"base", 23},      {"basefont", 24}, {"bgsound", 27},
        {"body", 31},   {"div", 51},        {"embed", 55},     {"footer", 85},   {"head", 97},
        {"header", 98}, {"html", 101},      {"image", 104},    {"img", 105},     {"link", 115},
        {"meta", 124},  {"nav", 134},       {"noframes", 138}, {"object", 140},  {"p", 145},
        {"path", 147},  {"plaintext", 149}, {"script", 161},   {"span", 168},    {"style", 171},
        {"svg", 175},   {"template", 179},  {"title", 186},    {"video", 193},
    };
    for (const auto& [name, number] : quoted) EXPECT_EQ(knownTagNumber(name), number) << name;
    std::vector<bool> seen(TAG_FIRST_UNKNOWN, false);
    for (uint32_t n = 0; n < TAG_FIRST_UNKNOWN; ++n) {
        const std::string_view name = knownTagName(n);
        if (name.empty()) continue;
        EXPECT_EQ(knownTagNumber(name), n);
    }
    EXPECT_EQ(knownTagNumber("pagenum"), TAG_NONE);
}

TEST(Document, AttributesWithQualifiedNamesInSourceOrder) {
    const auto document =
        parseDocument(R"(<div id="d" data-b="2" hidden CLASS="x"></div>)"
                      R"(<svg id="s" viewBox="0 0 1 1" xmlns:xlink="http://www.w3.org/1999/xlink">)"
                      R"(<use id="u" xlink:href="#a" xml:lang="en"/></svg>)");
    const Node* div = byId(*document, "d");
    ASSERT_EQ(div->attributes.size(), 4u);
    EXPECT_EQ(div->attributes[1].name, "data-b");
    EXPECT_EQ(div->attributes[2].name, "hidden");
    EXPECT_EQ(div->attributes[2].value, "");
    EXPECT_EQ(div->attributes[3].name, "class");
    const Node* svg = byId(*document, "s");
    EXPECT_EQ(svg->ns, Namespace::Svg);
    EXPECT_EQ(svg->attributes[1].name, "viewBox");
    EXPECT_EQ(svg->attributes[2].name, "xmlns:xlink");
    const Node* use = byId(*document, "u");
    EXPECT_EQ(use->attributes[1].name, "xlink:href");
    EXPECT_EQ(use->attributes[1].value, "#a");
    EXPECT_EQ(use->attributes[2].name, "xml:lang");
}

TEST(Document, SerialisesAnElementKeepingSvgCase) {
    const auto document = parseDocument(
        R"(<svg id="s" viewBox="0 0 10 10"><defs><linearGradient id="g" gradientUnits="userSpaceOnUse">)"
        R"(<stop offset="0"/></linearGradient><clipPath id="c"><rect width="1" height="1"/></clipPath></defs>)"
        R"(<text x="1">a &amp; b &lt; c&nbsp;d "q"</text><!-- note --><g title='say "hi"'/>)"
        R"(<foreignObject><br><p>x</p></foreignObject></svg>)");
    EXPECT_EQ(
        serializeElement(*byId(*document, "s")),
        R"(<svg id="s" viewBox="0 0 10 10"><defs><linearGradient id="g" gradientUnits="userSpaceOnUse">)"
        R"(<stop offset="0"></stop></linearGradient><clipPath id="c"><rect width="1" height="1"></rect>)"
        R"(</clipPath></defs><text x="1">a &amp; b &lt; c&#160;d "q"</text><!-- note -->)"
        R"(<g title="say &quot;hi&quot;"></g><foreignObject><br><p>x</p></foreignObject></svg>)");
}

TEST(Document, CapsTheDepthAttachingDeeperNodesToTheDeepestAllowedAncestor) {
    std::string html = "<html><body>";
    for (int i = 0; i < 1000; ++i) html += "<div id=\"d" + std::to_string(i) + "\">";
    html += "end";
    for (int i = 0; i < 1000; ++i) html += "</div>";
    html += "<p id=\"after\">after</p>";
    const auto document = parseDocument(html);
    const std::vector<const Node*> all = elements(*document);
    // html, head, body, 1000 divs, p: nothing is lost and the order is kept.
    ASSERT_EQ(all.size(), 1004u);
    uint32_t deepest = 0;
    for (size_t i = 0; i < 1000; ++i) {
        EXPECT_EQ(all[i + 3]->id, "d" + std::to_string(i));
        deepest = std::max(deepest, all[i + 3]->depth);
    }
    EXPECT_EQ(deepest, MAX_TREE_DEPTH + 1);
    const Node* capped = byId(*document, "d509");  // body is at depth 2
    ASSERT_NE(capped, nullptr);
    EXPECT_EQ(capped->depth, MAX_TREE_DEPTH);
    EXPECT_EQ(byId(*document, "d510")->parent, capped);
    EXPECT_EQ(byId(*document, "d999")->parent, capped);
    EXPECT_EQ(byId(*document, "d999")->firstChild, nullptr);
    EXPECT_EQ(capped->lastChild->kind, NodeKind::Text);
    EXPECT_EQ(capped->lastChild->data, "end");
    EXPECT_EQ(byId(*document, "after")->depth, 3u);
}

TEST(Document, ParsesHundredThousandNestedElements) {
    for (const char* tag : {"div", "b", "li", "svg"}) {
        std::string html = "<html><body>";
        for (int i = 0; i < 100000; ++i) html += std::string("<") + tag + ">x";
        const auto document = parseDocument(html);
        uint32_t deepest = 0;
        for (const Node* element : elements(*document)) deepest = std::max(deepest, element->depth);
        EXPECT_LE(deepest, MAX_TREE_DEPTH + 1) << tag;
        EXPECT_GT(document->nodeCount(), 100000u) << tag;
    }
}

TEST(NestingGuard, LeavesOrdinaryDocumentsUnchanged) {
    std::string paragraphs = "<body>";
    std::string list = "<ul>";
    std::string table = "<table>";
    for (int i = 0; i < 3000; ++i) {
        paragraphs += "<p>para<div>block</div>";
        list += "<li>item<li>next";
        table += "<tr><td>a<td>b";
    }
    EXPECT_FALSE(limitNesting(paragraphs, 100).has_value());
    EXPECT_FALSE(limitNesting(list, 100).has_value());
    EXPECT_FALSE(limitNesting(table, 100).has_value());
    EXPECT_FALSE(
        limitNesting("<script>" + std::string(3000, '<') + "div></script>", 100).has_value());
    EXPECT_FALSE(limitNesting("<!--" + paragraphs + "-->", 100).has_value());
}

TEST(NestingGuard, ClosesElementsBeyondTheLimitInPlace) {
    const std::string html = "<div a><div b><div c>x<span>y</span></div>z</div></div><p>q</p>";
    const std::optional<std::string> limited = limitNesting(html, 2);
    ASSERT_TRUE(limited.has_value());
    EXPECT_EQ(*limited, "<div a><div b><div c></div>x<span></span>yz</div></div><p>q</p>");
    EXPECT_EQ(*limitNesting("<div><div><template><b>x</b></template></div></div>", 2),
              "<div><div><template><b></b>x</template></div></div>");
}

}  // namespace
}  // namespace htmlcss
