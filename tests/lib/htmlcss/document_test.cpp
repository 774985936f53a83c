/*
 * Tests the HTML side of the library: parsing into a node tree in document order, tag and
 * attribute numbering, serialising an element, the depth cap, parse limits, and the text-level
 * guards that run before tree building. Most tests parse through the helpers parseDocument,
 * elements and byId, then read Node fields directly. The limit tests drive a Document by hand:
 * they call setLimits before parse, then reuse the same document to show that a stopped parse
 * leaves nothing behind. The guard tests call limitNesting and guardHtml on raw strings, where an
 * empty optional means the input passes unchanged.
 */
#include "htmlcss/document.h"

#include <gtest/gtest.h>

#include "htmlcss/nesting_guard.h"
#include "test_document.h"

namespace htmlcss {
namespace {

using testing::byId;
using testing::dumpTree;
using testing::elements;
using testing::parseDocument;

// The comment comes before any element, so it becomes the root's first child and html follows as
// its sibling at depth 1; head and body are inferred, and p stays open to the end of input.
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
    // elements yields element nodes only, in document order, so the comment and texts are skipped;
    // title lands inside the inferred head.
    for (const Node* element : elements(*document)) names += element->name + " ";
    EXPECT_EQ(names, "html head title body p b ");
    // Index 4 follows the order html, head, title, body, p.
    const Node* p = elements(*document)[4];
    // textContent joins the descendant texts a, b (from inside b) and c into abc.
    EXPECT_EQ(p->textContent(), "abc");
    EXPECT_EQ(p->firstChild->kind, NodeKind::Text);
    EXPECT_EQ(p->lastChild->data, "c");
}

// Known tags get fixed numbers. Unknown names are lowercased and numbered per document from
// TAG_FIRST_UNKNOWN in first-seen order, so the second x-card reuses the first's number and
// PageNum becomes pagenum.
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
    // plaintext turns the rest of the input into text, so it is the last element made.
    EXPECT_EQ(numbers[11], 149u);
    // tagName maps a per-document number back to the lowercased name.
    EXPECT_EQ(document->tagName(TAG_FIRST_UNKNOWN + 1), "pagenum");
}

// The quoted pairs pin specific numbers; the loop then checks that every named slot below
// TAG_FIRST_UNKNOWN maps back to itself, with unnamed slots giving an empty name.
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
    // A name outside the fixed table gives TAG_NONE here, even though a parsed document still
    // numbers it.
    EXPECT_EQ(knownTagNumber("pagenum"), TAG_NONE);
}

// HTML attribute names are lowercased and a bare attribute gets an empty value; in SVG, names keep
// their case and prefixed names keep the prefix in name.
TEST(Document, AttributesWithQualifiedNamesInSourceOrder) {
    const auto document =
        parseDocument(R"(<div id="d" data-b="2" hidden CLASS="x"></div>)"
                      R"(<svg id="s" viewBox="0 0 1 1" xmlns:xlink="http://www.w3.org/1999/xlink">)"
                      R"(<use id="u" xlink:href="#a" xml:lang="en"/></svg>)");
    const Node* div = byId(*document, "d");
    // Attributes keep source order, with id at index 0.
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

// Every SVG element gets an explicit end tag, even when self-closed, while the void br inside
// foreignObject gets none. Text escapes & and <, and a no-break space is written as &#160;. Quotes
// stay raw in text, but attribute values are double-quoted, so a double quote inside a value
// becomes &quot;.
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

// Once MAX_TREE_DEPTH is reached, deeper elements are attached to the deepest allowed element
// instead of nesting further: count and order are kept, but the tree flattens.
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
        // The offset of 3 skips html, head and body.
        EXPECT_EQ(all[i + 3]->id, "d" + std::to_string(i));
        deepest = std::max(deepest, all[i + 3]->depth);
    }
    // Children of the capped element sit one level below it, so the deepest depth is the cap plus
    // one.
    EXPECT_EQ(deepest, MAX_TREE_DEPTH + 1);
    // d0 is at depth 3, so d509 sits at 3 + 509 = 512; this assertion ties that to MAX_TREE_DEPTH.
    const Node* capped = byId(*document, "d509");  // body is at depth 2
    ASSERT_NE(capped, nullptr);
    EXPECT_EQ(capped->depth, MAX_TREE_DEPTH);
    EXPECT_EQ(byId(*document, "d510")->parent, capped);
    // Every later div, d510 through d999, becomes a sibling under the capped element. d999 stays
    // empty because the text end also goes to the capped element, as its last child.
    EXPECT_EQ(byId(*document, "d999")->parent, capped);
    EXPECT_EQ(byId(*document, "d999")->firstChild, nullptr);
    EXPECT_EQ(capped->lastChild->kind, NodeKind::Text);
    EXPECT_EQ(capped->lastChild->data, "end");
    // After the divs close, p is back under body at depth 3, so the cap does not disturb later
    // content.
    EXPECT_EQ(byId(*document, "after")->depth, 3u);
}

// The depth bound must hold however the tree builder treats the tag: a block, a formatting
// element, a list item closed implicitly, or foreign content. A nodeCount above 100000 shows the
// elements and texts are kept, not dropped.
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

// Formatting elements left open are made again in every block that follows:
// a few bytes each make as many elements as are open.
std::string reopenedFormatting(int open, int blocks) {
    std::string html = "<html><body><div>";
    for (int i = 0; i < open; ++i) html += "<b id=\"b" + std::to_string(i) + "\">";
    html += "</div>";
    // With open 40 and blocks 60, the 40 b tags stay open past </div>, so each of the 60 divs
    // reopens all 40: at least 2400 elements from one short string.
    for (int i = 0; i < blocks; ++i) html += "<div>x</div>";
    return html;
}

// One limit scenario: the input, the limits to set, and the status parse must return; name labels
// failures.
struct LimitCase {
    const char* name;
    std::string html;
    ParseLimits limits;
    ParseStatus status;
};

// Each case sets one bound. ParseLimits{} is loose enough for every case to parse Ok afterwards.
TEST(ParseLimits, StopTheParseOnceTheHtmlMakesTooMuch) {
    ParseLimits elements;
    elements.maxElements = 1000;
    ParseLimits bytes;
    bytes.maxBytes = 64 * 1024;
    std::string manyAttributes = "<html><body>";
    // 2000 p tags with two attributes each push the parser's own allocations past maxBytes.
    for (int i = 0; i < 2000; ++i) manyAttributes += "<p title=\"a long enough title\" lang=zh>";
    // longText alone is about three times maxBytes, so the long text case can pass only because
    // text is left out of the count.
    std::string longText(200000, 'x');
    const std::vector<LimitCase> cases = {
        {"flat",
         std::string("<p>") + std::string(1200, 'x') + "</p>" +
             [] {
                 std::string h;
                 // 1200 sibling i elements pass 1000 without any depth, so the count covers flat
                 // trees too.
                 for (int i = 0; i < 1200; ++i) h += "<i></i>";
                 return h;
             }(),
         elements, ParseStatus::ElementLimit},
        {"nested",
         [] {
             std::string h;
             // 1200 unclosed divs reach the same count by nesting.
             for (int i = 0; i < 1200; ++i) h += "<div>";
             return h;
         }(),
         elements, ParseStatus::ElementLimit},
        // 40 x 60 elements made by the parser from 60 short blocks.
        {"reopened formatting", reopenedFormatting(40, 60), elements, ParseStatus::ElementLimit},
        {"at the limit",
         [] {
             std::string h;  // html, head and body, and 997 more
             // 997 plus the three implied elements is exactly maxElements, so a count equal to the
             // bound still passes.
             for (int i = 0; i < 997; ++i) h += "<i></i>";
             return h;
         }(),
         elements, ParseStatus::Ok},
        {"attributes", manyAttributes, bytes, ParseStatus::MemoryLimit},
        // Texts are the parser's own: not counted against its bound.
        {"long text", "<p>" + longText + "</p><p>&amp;" + longText + "</p>", bytes,
         ParseStatus::Ok},
    };
    for (const LimitCase& c : cases) {
        Document document;
        document.setLimits(c.limits);
        EXPECT_EQ(document.parse(c.html, ""), c.status) << c.name;
        // A stopped parse must discard its partial tree: no nodes and an empty root.
        if (c.status != ParseStatus::Ok) {
            EXPECT_EQ(document.nodeCount(), 0u) << c.name;
            EXPECT_EQ(document.root().firstChild, nullptr) << c.name;
        }
        // The same document parses again (nothing is left of the stopped parse).
        document.setLimits(ParseLimits{});
        EXPECT_EQ(document.parse(c.html, ""), ParseStatus::Ok) << c.name;
    }
}

// Measures how many elements the reopened-formatting input makes with no limit. A maxElements of
// exactly that count passes and one fewer fails, so reopened copies count like written tags.
TEST(ParseLimits, CountEveryElementTheParserMakes) {
    const std::string html = reopenedFormatting(40, 60);
    Document unlimited;
    ASSERT_EQ(unlimited.parse(html, ""), ParseStatus::Ok);
    const size_t made = elements(unlimited).size();
    // More than 40 x 60, because the reopened b copies come on top of html, head, body and the
    // written divs.
    EXPECT_GT(made, 40u * 60u);
    Document exact;
    ParseLimits limits;
    limits.maxElements = made;
    exact.setLimits(limits);
    EXPECT_EQ(exact.parse(html, ""), ParseStatus::Ok);
    limits.maxElements = made - 1;
    exact.setLimits(limits);
    EXPECT_EQ(exact.parse(html, ""), ParseStatus::ElementLimit);
}

// An empty optional from limitNesting means no rewrite. These inputs are long, but their depth
// stays low because p, li, tr and td close implicitly, and markup inside script or a comment is
// text, not tags.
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

// With limit 2, an element opened beyond depth 2 is closed right after its start tag and its
// content stays in place as following siblings; the end tags that no longer match are dropped.
TEST(NestingGuard, ClosesElementsBeyondTheLimitInPlace) {
    const std::string html = "<div a><div b><div c>x<span>y</span></div>z</div></div><p>q</p>";
    const std::optional<std::string> limited = limitNesting(html, 2);
    ASSERT_TRUE(limited.has_value());
    EXPECT_EQ(*limited, "<div a><div b><div c></div>x<span></span>yz</div></div><p>q</p>");
    // The template start tag at the third level stays open while the b inside it is closed in
    // place, so x stays inside template.
    EXPECT_EQ(*limitNesting("<div><div><template><b>x</b></template></div></div>", 2),
              "<div><div><template><b></b>x</template></div></div>");
}

// Tags with more attributes than the tokenizer handles cheaply keep every
// attribute, decoded as the tokenizer would: character references, the case
// of names, the first of two equal names, and the names of SVG.
TEST(AttributeGuard, ManyAttributesAreKeptAndDecoded) {
    // Four leading attributes, then MAX_TAG_ATTRIBUTES + 50 uppercase numbered ones, each holding
    // a character reference; a5 is repeated at the end so the first value must win.
    std::string html = "<div ID=\"top\" class='c1 c2 c1' style=color:red hidden";
    for (size_t i = 0; i < MAX_TAG_ATTRIBUTES + 50; ++i) {
        html += " A" + std::to_string(i) + "=\"x&amp;" + std::to_string(i) + "\"";
    }
    html += " a5=\"second\"><p>child</p></div";
    // The end tag carries MAX_TAG_ATTRIBUTES + 1 attributes, which HTML ignores on end tags; it
    // must still close the div.
    for (size_t i = 0; i < MAX_TAG_ATTRIBUTES + 1; ++i) html += " e" + std::to_string(i);
    html += "><svg viewbox=\"0 0 1 1\" xlink:href=\"#x\"";
    // The svg has MAX_TAG_ATTRIBUTES plus two attributes, so it is over the bound too, and its
    // names must still get SVG case such as viewbox to viewBox.
    for (size_t i = 0; i < MAX_TAG_ATTRIBUTES; ++i) html += " s" + std::to_string(i) + "=1";
    html += "/><span id=after>z</span>";
    // A value here shows that guardHtml rewrote the input, so the checks below confirm the tree
    // still matches the tags as written.
    ASSERT_TRUE(guardHtml(html, 1000, MAX_TAG_ATTRIBUTES).text.has_value());

    const auto document = testing::parseDocument(html);
    const Node* div = byId(*document, "top");
    ASSERT_NE(div, nullptr);
    // Four leading attributes plus all numbered ones; the repeated a5 adds none.
    ASSERT_EQ(div->attributes.size(), 4u + MAX_TAG_ATTRIBUTES + 50);
    EXPECT_EQ(div->attributes[0].name, "id");
    // classes keeps each class once: c1 c2 c1 gives c1, c2.
    EXPECT_EQ(div->classes, (std::vector<std::string_view>{"c1", "c2"}));
    ASSERT_NE(div->attribute("style"), nullptr);
    EXPECT_EQ(div->attribute("style")->value, "color:red");
    ASSERT_NE(div->attribute("hidden"), nullptr);
    EXPECT_EQ(div->attribute("hidden")->value, "");
    // x&amp;5 decodes to x&5, and the first a5 is kept over "second".
    EXPECT_EQ(div->attribute("a5")->value, "x&5");
    EXPECT_EQ(div->attributes.back().name, "a" + std::to_string(MAX_TAG_ATTRIBUTES + 49));
    ASSERT_NE(div->firstChild, nullptr);
    EXPECT_EQ(div->firstChild->name, "p");

    std::vector<std::string> names;
    for (const Node* element : elements(*document)) names.push_back(element->name);
    // The attributes on </div> make no element, and the self-closed svg does not take span as a
    // child.
    EXPECT_EQ(names, (std::vector<std::string>{"html", "head", "body", "div", "p", "svg", "span"}));
    const Node* svg = elements(*document)[5];
    EXPECT_EQ(svg->attributes.size(), 2u + MAX_TAG_ATTRIBUTES);
    EXPECT_EQ(svg->attributes[0].name, "viewBox");
    EXPECT_EQ(svg->attributes[1].name, "xlink:href");
    EXPECT_NE(byId(*document, "after"), nullptr);
}

// A tag with exactly MAX_TAG_ATTRIBUTES attributes is left alone: no rewritten text and no
// attributes set aside, so only a larger count triggers the guard.
TEST(AttributeGuard, OrdinaryTagsPassUnchanged) {
    std::string html = "<div";
    for (size_t i = 0; i < MAX_TAG_ATTRIBUTES; ++i) html += " a" + std::to_string(i);
    html += ">x</div>";
    const GuardedHtml guarded = guardHtml(html, 1000, MAX_TAG_ATTRIBUTES);
    EXPECT_FALSE(guarded.text.has_value());
    EXPECT_TRUE(guarded.attributes.empty());
}

// Long texts are taken out while gumbo parses and put back after; the tree
// must be the one of the HTML as written, wherever the text stands, and
// texts that gumbo would change or that a mode drops fall back to it.
TEST(TakenOutTexts, GiveTheTreeOfTheHtmlAsWritten) {
    // t mixes punctuation, a tab and CJK characters; each copy must come back byte for byte
    // wherever it stands.
    const std::string t = "Lorem ipsum dolor, \u4e2d\u6587\u6bb5\u843d text\tand more";
    struct Case {
        std::string html;
        bool taken;  // the texts stay taken out (no fallback)
    };
    // The cases marked false are expected to fall back: text inside frameset, input that already
    // holds the byte sequence guardHtml writes in place of a text, and a document that is only p
    // and one text.
    const std::vector<Case> cases = {
        {"<html><head><title>" + t + "</title><style>p{color:red}</style></head><body><p>" + t +
             "</p><p>  " + t + "  </p><div>" + t + "<b>" + t + "</b>" + t + "</div></body></html>",
         true},
        {t + "<html><head>" + t + "<meta charset=utf-8>" + t + "</head>" + t + "<body>" + t +
             "</body>" + t + "</html>" + t,
         true},
        {"<table>" + t + "<tr>" + t + "<td>" + t + "</td>" + t + "</tr>" + t +
             "</table><table><colgroup>" + t + "</colgroup><caption>" + t + "</caption></table>",
         true},
        {"<table><colgroup><template>" + t + "</template></colgroup></table>", true},
        {"<select>" + t + "<option>" + t + "</select><template>" + t + "<p>" + t + "</template>",
         true},
        {"<pre>\n" + t + "</pre><pre>" + t + "</pre><textarea>\n" + t + "</textarea><listing>\n" +
             t + "</listing>",
         true},
        {"<script>" + t + "<!--<script>" + t + "</script>" + t + "-->" + t + "</script>" + t +
             "<xmp>" + t + "</xmp><iframe>" + t + "</iframe><noscript>" + t +
             "</noscript><noembed>" + t + "</noembed><plaintext>" + t + "<p>" + t,
         true},
        {"<!-- " + t + " > " + t + " -->" + t + "<!-->" + t + "<!--->" + t + "<!-- " + t + " --!>" +
             t + "<? " + t + " >" + t + "</ " + t + ">" + t + "<!DOCTYPE html " + t + ">" + t +
             "<![CDATA[ " + t + " ]]>" + t,
         true},
        {"<svg><title>" + t + "</title><text>" + t + "</text><![CDATA[" + t + " > " + t + "]]>" +
             t + "<foreignObject><p>" + t + "</p></foreignObject><style>" + t +
             "</style></svg><math><mi>" + t + "</mi><ms>" + t + "</ms></math>" + t,
         true},
        {"<div title=\"a>" + t + "\">" + t + "</div><div title='" + t + ">" + t + "' data-x=abc>" +
             t + "</div><a b\"c>" + t + "</a><p a=\"" + t + "\"b>" + t + "</p>",
         true},
        {"<b>" + t + "<p>" + t + "</b>" + t + "</p><a href=x>" + t + "<div>" + t + "</a>" + t +
             "</div><body></body>" + t + "</html>" + t,
         true},
        {"<html><head></head><frameset>" + t + "  " + t + "</frameset></html>", false},
        {"<frameset></frameset>" + t + " \n " + t, false},
        {"<p>" + t + "\r\n" + t + "</p><p>" + t + std::string(1, '\0') + t + "</p><p>" + t +
             "\x01\x7f" + t + "</p><p>" + t + "\xc2\x85" + t + "</p><p>" + t + "\xef\xb7\x90" + t +
             "</p><p>" + t + "\xed\xa0\x80" + t + "</p><p>" + t + "\xc0\xaf" + t + "</p><p>" + t +
             "&amp;" + t + "</p><p>" + t + "\xf0\x9f\x98\x80\xef\xbf\xbd" + t + "</p><p>" + t +
             "\xf4\x90\x80\x80" + t + "</p>",
         true},
        {"\xEF\xBB\xBF" + t + "<p>" + t + "</p>", true},
        {"<p>" + t + "\xF3\xB0\x80\x80" + "1\xF3\xB0\x80\x81</p><p>" + t + "</p>", false},
        {"<p>" + t + "<div title=\"" + t, true},
        {"<p>" + t, false},
    };
    // Each case is parsed twice: with taking out on by default, and with it off through the third
    // argument. Both tree dumps must match, and takenOutTexts tells whether any text stayed out.
    for (const Case& c : cases) {
        Document taken;
        ASSERT_EQ(taken.parse(c.html, "p { color: blue }"), ParseStatus::Ok);
        Document written;
        ASSERT_EQ(written.parse(c.html, "p { color: blue }", false), ParseStatus::Ok);
        EXPECT_EQ(written.takenOutTexts(), 0u);
        EXPECT_EQ(taken.takenOutTexts() > 0, c.taken) << c.html;
        EXPECT_EQ(dumpTree(taken), dumpTree(written)) << c.html;
    }
}

// Only t after the leading spaces in the first p is taken: short is too short, style content is
// raw text, and the last p holds a character reference.
TEST(TakenOutTexts, OnlyLongPlainTextsOutsideMarkupAreTakenOut) {
    const std::string t = "a text long enough to be taken out";
    const std::string html =
        "<p>  " + t + "</p><p>short</p><style>" + t + "</style><p>" + t + "&amp;</p>";
    const GuardedHtml guarded = guardHtml(html, 1000, MAX_TAG_ATTRIBUTES, true);
    ASSERT_TRUE(guarded.text.has_value());
    EXPECT_EQ(guarded.texts, std::vector<std::string_view>{t});
    // The leading spaces stay in place and only t is replaced; everything else is copied as
    // written.
    EXPECT_EQ(*guarded.text,
              "<p>  \xF3\xB0\x80\x80"
              "0\xF3\xB0\x80\x81</p><p>short</p><style>" +
                  t + "</style><p>" + t + "&amp;</p>");
    // Without the fourth argument nothing is taken out, and with no other guard work to do the
    // result is an empty optional.
    EXPECT_FALSE(guardHtml("<p>" + t + "</p>", 1000, MAX_TAG_ATTRIBUTES).text.has_value());
}

}  // namespace
}  // namespace htmlcss
