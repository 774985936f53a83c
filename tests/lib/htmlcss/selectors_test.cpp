/*
 * Tests the selector engine. tokenizeCss feeds parseSelectorList, whose ComplexSelectors are
 * matched against a fixed page by matchesSelector. matching lists the matched elements in document
 * order, or gives invalid when the list fails to parse, and each case compares that with an
 * expected string. Other tests cover whole-list rejection, specificity, and long descendant
 * chains.
 */
#include "htmlcss/selectors.h"

#include <gtest/gtest.h>

#include "htmlcss/css_tokenizer.h"
#include "test_document.h"

namespace htmlcss {
namespace {

using testing::elements;
using testing::parseDocument;

// The page provides one richly attributed div, a five-item list for positional pseudo-classes,
// links with and without href, form states, a camel-case SVG name, and an empty div beside one
// holding only a comment.
const char* const PAGE = R"(<html><body>
<div id="a" class="box main" lang="en-US" data-x="hello world" title="Alpha">
  <p id="p1" class="first">one</p>
  <p id="p2">two</p>
  <span id="s1"></span>
  <p id="p3" class="Last">three</p>
</div>
<ul id="list"><li id="l1"></li><li id="l2"></li><li id="l3"></li><li id="l4"></li><li id="l5"></li></ul>
<a id="link" href="#x">x</a><a id="anchor">y</a>
<input id="in1" type="checkbox" checked disabled><input id="in2">
<svg id="g" viewBox="0 0 1 1"><linearGradient id="lg"></linearGradient></svg>
<div id="empty"></div><div id="comment"><!-- c --></div>
</body></html>)";

bool parse(const std::string& text, std::vector<ComplexSelector>& out) {
    const TokenizedCss css = tokenizeCss(text);
    return parseSelectorList(css.tokens, css.source, out);
}

// Ids (or names, for elements without id) of the elements the selector
// matches, in document order.
std::string matching(const Document& document, const std::string& text) {
    std::vector<ComplexSelector> selectors;
    if (!parse(text, selectors)) return "invalid";
    std::string out;
    for (const Node* element : elements(document)) {
        bool any = false;
        for (const ComplexSelector& selector : selectors)
            any = any || matchesSelector(selector, *element);
        if (!any) continue;
        if (!out.empty()) out += ' ';
        // Elements without an id show their name, as html does for :root.
        out += element->id.empty() ? element->name : std::string(element->id);
    }
    return out;
}

// Type selectors ignore case, even for the SVG name, while classes and attribute values are
// case-sensitive unless the i flag is given. Pseudo-elements and :hover parse but match nothing,
// and a comment does not stop :empty.
TEST(Selectors, EveryFormMatchesWhatItShould) {
    const auto document = parseDocument(PAGE);
    const std::pair<const char*, const char*> cases[] = {
        {"p", "p1 p2 p3"},
        {"P", "p1 p2 p3"},
        {"#a > *", "p1 p2 s1 p3"},
        {"*|span", "s1"},
        {".box", "a"},
        {".box.main", "a"},
        {".box.other", ""},
        {"div.main", "a"},
        {".last", ""},  // classes are case-sensitive
        {"#p2", "p2"},
        {"[title]", "a"},
        {"[title=Alpha]", "a"},
        {"[title=alpha]", ""},
        {"[title=alpha i]", "a"},
        {"[data-x~=\"world\"]", "a"},
        {"[data-x~=\"o w\"]", ""},
        {"[lang|=en]", "a"},
        {"[lang|=e]", ""},
        {"[data-x^=hel]", "a"},
        {"[data-x$=rld]", "a"},
        {"[data-x*=\"o w\"]", "a"},
        {"[data-x^=\"\"]", ""},
        {"[href]", "link"},
        {"div p", "p1 p2 p3"},
        {"body div > p", "p1 p2 p3"},
        {"body>div", "a empty comment"},
        {"html > p", ""},
        {"#p1 + p", "p2"},
        {"#p1+span", ""},
        {"#p2+span", "s1"},
        {"#p1 ~ p", "p2 p3"},
        {"#a~a", "link anchor"},
        {"ul li:first-child", "l1"},
        {"#a > :first-child", "p1"},
        {"li:last-child", "l5"},
        {"li:nth-child(2n+1)", "l1 l3 l5"},
        {"li:nth-child(odd)", "l1 l3 l5"},
        {"li:nth-child(even)", "l2 l4"},
        {"li:nth-child(-n+2)", "l1 l2"},
        {"li:nth-child( 2n - 1 )", "l1 l3 l5"},
        {"li:nth-child(3)", "l3"},
        {"li:nth-last-child(2)", "l4"},
        {"p:first-of-type", "p1"},
        {"p:last-of-type", "p3"},
        {"p:nth-of-type(2)", "p2"},
        {"p:nth-last-of-type(1)", "p3"},
        {"span:only-of-type", "s1"},
        {"li:only-child", ""},
        {":root", "html"},
        {"div:empty", "empty comment"},
        {"p:not(.first)", "p2 p3"},
        {"p:not(.first, #p3)", "p2"},
        {"li:is(#l1, #l2)", "l1 l2"},
        {"li:where(#l5)", "l5"},
        {"a:link", "link"},
        {"input:checked", "in1"},
        {"input:disabled", "in1"},
        {"input:enabled", "in2"},
        {"p:hover, p::before, p:after", ""},
        {"lineargradient", "lg"},
        {"svg linearGradient", "lg"},
        {"[viewbox]", "g"},
        {"#p1, #l2", "p1 l2"},
    };
    for (const auto& [selector, expected] : cases) {
        EXPECT_EQ(matching(*document, selector), expected) << selector;
    }
}

// One bad part, such as an unknown pseudo-class, a dangling combinator or an empty string, makes
// the whole list invalid, even beside a valid p.
TEST(Selectors, InvalidSelectorsInvalidateTheWholeList) {
    const auto document = parseDocument(PAGE);
    for (const char* text :
         {"p:unknown", "p..x", "#1a", "p >", "> p", "a[", "a[=x]", "p:nth-child(x)", "p, :bogus",
          "p::nonsense", "a b,", "", "[a~b]", "[a=b c]", ":not(p q)", "p:first-child()"}) {
        EXPECT_EQ(matching(*document, text), "invalid") << text;
    }
}

// Ids, then classes, attributes and pseudo-classes, then types and pseudo-elements are counted.
// :not and :is add their most specific argument, :where adds nothing, and * counts zero.
TEST(Selectors, Specificity) {
    struct Case {
        const char* selector;
        Specificity specificity;
    };
    const Case cases[] = {
        {"*", {0, 0, 0}},
        {"li", {0, 0, 1}},
        {"ul li", {0, 0, 2}},
        {"ul ol+li", {0, 0, 3}},
        {"h1 + *[rel=up]", {0, 1, 1}},
        {"ul ol li.red", {0, 1, 3}},
        {"li.red.level", {0, 2, 1}},
        {"#x34y", {1, 0, 0}},
        {"#s12:not(foo)", {1, 0, 1}},
        {".foo :is(.bar, #baz)", {1, 1, 0}},
        {":where(#a) p", {0, 0, 1}},
        {"p::before", {0, 0, 2}},
        {"a:hover", {0, 1, 1}},
        {"li:nth-child(2n)", {0, 1, 1}},
    };
    for (const Case& c : cases) {
        std::vector<ComplexSelector> selectors;
        ASSERT_TRUE(parse(c.selector, selectors)) << c.selector;
        EXPECT_EQ(selectors[0].specificity, c.specificity) << c.selector;
    }
}

TEST(Selectors, LongDescendantChainsStayLinear) {
    // 500 nested divs and a selector that almost matches: without restart
    // rules this backtracks exponentially.
    std::string html = "<html><body>";
    for (int i = 0; i < 500; ++i) html += "<div>";
    html += "<p id=t></p>";
    const auto document = parseDocument(html);
    std::string selector;
    for (int i = 0; i < 40; ++i) selector += "div ";
    selector += "span p";
    // Each of the 41 compound steps has hundreds of candidate ancestors, yet no span exists, so
    // the match must fail without retrying positions already ruled out.
    EXPECT_EQ(matching(*document, selector), "");
    // A chain of nine divs then p still matches, so cutting the search does not lose true matches.
    EXPECT_EQ(matching(*document, "div div div div div div div div div p"), "t");
}

}  // namespace
}  // namespace htmlcss
