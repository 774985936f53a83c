/*
 * Checks the HTML parser by parsing snippets and comparing one-line dumps of the resulting DOMNode
 * tree. dump writes each node's tag, attributes, declarations with property ids, text with flags
 * and children. bodyOf parses a snippet, keeps only the body's content as a string and frees the
 * tree. The cases cover text cleanup and entities, elements dropped while parsing, page-number
 * placeholders, inline SVG, value tokenising, the built-in header and footer rules, !important,
 * depth and size limits, and a missing input. collectValueToken and isSkippedTag are also tested
 * on their own.
 */
#include "layout/html_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "layout/css_property_ids.h"

namespace {

// Tags missing from this table print as their number, which is why some elements appear as bare
// numbers in the expected trees.
std::string tagName(uintptr_t type) {
    static const std::map<uintptr_t, std::string> names = {
        {TAG_DOCUMENT, "#root"}, {TAG_A, "a"},       {TAG_BODY, "body"},     {TAG_DIV, "div"},
        {TAG_FOOTER, "footer"},  {TAG_HEAD, "head"}, {TAG_HEADER, "header"}, {TAG_HTML, "html"},
        {TAG_IMG, "img"},        {TAG_META, "meta"}, {TAG_P, "p"},           {TAG_PATH, "path"},
        {TAG_TEXT, "#text"},     {TAG_SPAN, "span"}, {TAG_SVG, "svg"},       {TAG_TITLE, "title"},
    };
    auto found = names.find(type);
    return found != names.end() ? found->second : std::to_string(type);
}

// One node and its subtree on one line: name, attributes (list order),
// declarations (list order) as {name#id:token|token}, text and text flags,
// children in parentheses.
std::string dump(const DOMNode* node) {
    // Unlike styles() in the invoice test, empty tokens are kept here, so display:flex dumps as
    // "{display#23:flex|}", ending in an empty piece.
    std::string out = tagName(node->type);
    for (const DOMAttribute* a = node->attributes; a != nullptr; a = a->next) {
        out += std::string(" @") + a->name + "=" + a->value;
    }
    for (const StyleAttribute* s = node->styles; s != nullptr; s = s->next) {
        out += std::string(" {") + s->name + "#" + std::to_string(s->propertyId) + ":";
        for (int32_t i = 0; i < s->values->count; ++i) {
            if (i > 0) out += '|';
            out += s->values->tokens[i];
        }
        out += "}";
    }
    if (node->text != nullptr) {
        out += " \"" + std::string(node->text) + "\"/" + std::to_string(node->textFlags);
    }
    if (node->firstChild != nullptr) {
        out += " (";
        for (const DOMNode* c = node->firstChild; c != nullptr; c = c->nextSibling) {
            if (c != node->firstChild) out += ", ";
            out += dump(c);
        }
        out += ")";
    }
    return out;
}

// The tree of the body's content (the body element itself left out).
std::string bodyOf(const std::string& html) {
    // Every top-level child is searched for a body, and the result stays "<no body>" if none is
    // found. The tree is freed before returning, so only the string survives.
    DOMNode* root = parseHTML(html.data(), html.size());
    std::string out = "<no body>";
    for (const DOMNode* html = root->firstChild; html != nullptr; html = html->nextSibling) {
        for (const DOMNode* c = html->firstChild; c != nullptr; c = c->nextSibling) {
            if (c->type != TAG_BODY) continue;
            out.clear();
            for (const DOMNode* b = c->firstChild; b != nullptr; b = b->nextSibling) {
                if (!out.empty()) out += ", ";
                out += dump(b);
            }
        }
    }
    freeDOMTree(root);
    return out;
}

struct Case {
    const char* html;
    const char* tree;
};

// Whitespace-only text is dropped, trailing whitespace is cut while leading spaces stay ("
// world"), and attributes are listed in the reverse of their source order.
TEST(ParseHtml, ElementsTextAndAttributes) {
    const Case cases[] = {
        {"<p>Hello <span>big</span> world</p>",
         "p (#text \"Hello\"/8, span (#text \"big\"/8), #text \" world\"/8)"},
        {"<div>\n  <p>a  \n</p>\n  \n</div>", "div (p (#text \"a\"/8))"},
        // The parser makes a control character U+FFFD; tabs go with the cleaning.
        {"<p>a\x01"
         "b\tc</p>",
         "p (#text \"a\xEF\xBF\xBD"
         "bc\"/8)"},
        {"<p>&amp;&lt;&#x4E2D;&nbsp;</p>", "p (#text \"&<\xE4\xB8\xAD\xC2\xA0\"/8)"},
        {"<div id=\"x\" data-k='v' hidden></div>", "div @hidden= @data-k=v @id=x"},
        {"<!-- c --><div><!-- inner -->x</div>", "div (#text \"x\"/8)"},
        {"<x-widget a=1>t</x-widget>", "196 @a=1 (#text \"t\"/8)"},
        {"<img src=\"a.png\">", "img @src=a.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(bodyOf(c.html), c.tree) << c.html;
}

// The script's "<p>" is not parsed as markup and none of the eight elements leaves a node, yet the
// style element's rule still reaches the kept paragraph.
TEST(ParseHtml, SkippedElementsLeaveNoTrace) {
    const std::string html =
        "<script>var a = '<p>x</p>';</script><style>p{color:red}</style>"
        "<template><p>tpl</p></template><link rel=stylesheet href=x.css><base href=/>"
        "<basefont size=3><bgsound src=a.wav><noframes><p>nf</p></noframes><p>kept</p>";
    EXPECT_EQ(bodyOf(html), "p {color#21:red|} (#text \"kept\"/8)");
}

// The title text keeps its leading space and loses the trailing ones, with flag 0 where body text
// gets 8.
TEST(ParseHtml, TitleTextAndDocumentStructure) {
    const std::string html =
        "<!DOCTYPE html><html><head><title> Invoice  </title></head><body></body></html>";
    DOMNode* root = parseHTML(html.data(), html.size());
    EXPECT_EQ(dump(root), "#root (html (head (title (#text \" Invoice\"/0)), body))");
    freeDOMTree(root);
}

// The name matches regardless of case, and pagenumber and pagecounter match too, while "pagenu"
// stays an ordinary element. The digits string comes first, followed by any content.
TEST(ParseHtml, PlaceholdersForPageNumbers) {
    const Case cases[] = {
        {"<pagenum></pagenum>", "div (#text \"0123456789\"/16)"},
        {"<pagecount></pagecount>", "div (#text \"0123456789\"/32)"},
        {"<PageNum class=n>of <b>x</b></PageNum>",
         "div @class=n (#text \"0123456789\"/16, #text \"of\"/8, 22 (#text \"x\"/8))"},
        {"<pagenumber/>", "div (#text \"0123456789\"/16)"},
        {"<pagecounter></pagecounter>", "div (#text \"0123456789\"/32)"},
        {"<pagenu></pagenu>", "196"},
    };
    for (const Case& c : cases) EXPECT_EQ(bodyOf(c.html), c.tree) << c.html;
}

// The svg keeps its attributes and holds its own markup as text, re-serialised with explicit end
// tags; no sheet or inline declaration lands on it.
TEST(ParseHtml, InlineSvgBecomesText) {
    EXPECT_EQ(
        bodyOf("<style>svg{width:10mm} .c{color:red}</style>"
               "<svg class=\"c\" viewBox=\"0 0 10 10\" style=\"height:5mm\">"
               "<path d=\"M0 0L1 1\"/><linearGradient id=\"g\"/></svg>"),
        "svg @style=height:5mm @viewBox=0 0 10 10 @class=c \"<svg class=\"c\" viewBox=\"0 0 10 "
        "10\" style=\"height:5mm\"><path d=\"M0 0L1 1\"></path><linearGradient "
        "id=\"g\"></linearGradient></svg>\"/0");
    // A path element outside SVG gets no declarations either.
    EXPECT_EQ(bodyOf("<style>path{width:1mm}</style><path id=p></path>"), "path @id=p");
}

// Known properties are split into numbers, units and colour bytes, with ".5" written as "0.5".
// Unknown ones, numbered 1, keep the whole value with runs of spaces collapsed. A value that does
// not parse, or an empty one, adds no declaration.
TEST(ParseHtml, DeclarationTokens) {
    const Case cases[] = {
        {"<div style=\"width:50%\"></div>", "div @style=width:50% {width#95:50|%}"},
        {"<div style=\"display:flex\"></div>", "div @style=display:flex {display#23:flex|}"},
        {"<div style=\"margin:1mm 2mm\"></div>", "div @style=margin:1mm 2mm {margin#53:1|mm|2|mm}"},
        {"<div style=\"margin:0 5mm\"></div>", "div @style=margin:0 5mm {margin#53:0|5|mm}"},
        {"<div style=\"color:#ff8000\"></div>", "div @style=color:#ff8000 {color#21:#|ff|80|00}"},
        {"<div style=\"color:rgba(1,2,3,.5)\"></div>",
         "div @style=color:rgba(1,2,3,.5) {color#21:rgba(|1|2|3|0.5|)}"},
        {"<div style=\"font-family:'Noto Sans', serif\"></div>",
         "div @style=font-family:'Noto Sans', serif {font-family#36:Noto Sans|serif}"},
        {"<div style=\"border:1px solid red\"></div>",
         "div @style=border:1px solid red {border#9:1|px|solid|red}"},
        {"<div style=\"overflow:hidden;gap:2mm\"></div>",
         "div @style=overflow:hidden;gap:2mm {gap#1:2mm|} {overflow#1:hidden|}"},
        {"<div style=\"width:auto;gap:10%;height:3mm;--x: a  b\"></div>",
         "div @style=width:auto;gap:10%;height:3mm;--x: a  b {--x#1:a b|} {gap#1:10%|} "
         "{width#95:auto|} {height#42:3|mm}"},
        {"<div style=\"width:abc;height:\"></div>", "div @style=width:abc;height:"},
    };
    for (const Case& c : cases) EXPECT_EQ(bodyOf(c.html), c.tree) << c.html;
}

// The built-in rules give header and footer a width of 100% and absolute position, and a page rule
// replaces the position.
TEST(ParseHtml, BuiltInSheetForHeaderAndFooter) {
    EXPECT_EQ(bodyOf("<header></header><footer></footer>"),
              "header {width#95:100|%} {position#74:absolute|}, "
              "footer {width#95:100|%} {position#74:absolute|}");
    EXPECT_EQ(bodyOf("<style>footer{position:relative}</style><footer></footer>"),
              "footer {width#95:100|%} {position#74:relative|}");
}

// Each !important prints one line on stdout, and the declaration is otherwise kept like any other,
// the inline one included.
TEST(ParseHtml, ImportantDeclarationsArePrintedAndOtherwiseCopied) {
    ::testing::internal::CaptureStdout();
    const std::string tree = bodyOf(
        "<style>p{color:red !important;width:5mm}</style><p style=\"height:1mm !important\">x</p>");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), " !important\n !important\n");
    EXPECT_EQ(tree,
              "p @style=height:1mm !important {width#95:5|mm} {height#42:1|mm} {color#21:red|} "
              "(#text \"x\"/8)");
}

TEST(ParseHtml, DeepNestingIsCappedAndCheap) {
    std::string html = "<html><body>";
    for (int i = 0; i < 100000; ++i) html += "<div>x";
    DOMNode* root = parseHTML(html.data(), html.size());
    size_t nodes = 0;
    size_t deepest = 0;
    // An explicit stack is used so that counting the nodes does not itself recurse 100,000 levels.
    std::vector<std::pair<const DOMNode*, size_t>> stack{{root, 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        ++nodes;
        deepest = std::max(deepest, depth);
        for (const DOMNode* c = node->firstChild; c != nullptr; c = c->nextSibling) {
            stack.push_back({c, depth + 1});
        }
    }
    EXPECT_EQ(nodes, 1 + 3 + 200000u);  // root, html, head, body, 100,000 divs and texts
    // Every node survives, but no path is deeper than 513, so the parser keeps the elements past
    // the cap without nesting them further.
    EXPECT_LE(deepest, 513u);
    freeDOMTree(root);
}

TEST(ParseHtml, EmptyInputGivesTheImpliedDocument) {
    DOMNode* root = parseHTML("", 0);
    EXPECT_EQ(dump(root), "#root (html (head, body))");
    freeDOMTree(root);
}

TEST(ParseHtml, ElementsPastTheLimitAreRefusedWhileParsing) {
    std::string html = "<html><body>";
    for (int i = 0; i < 20; ++i) html += "<div><span>x</span></div>";
    // html, head, body and 40 more.
    DOMNode* root = parseHTML(html.data(), html.size(), 43);
    ASSERT_NE(root, nullptr);
    freeDOMTree(root);
    // With one element fewer allowed than needed, the whole parse fails and returns nullptr
    // instead of a partial tree.
    EXPECT_EQ(parseHTML(html.data(), html.size(), 42), nullptr);
}

TEST(ParseHtml, DeclarationsEveryElementTakesCountAgainstTheLimit) {
    // One rule gives each of 50 elements 200 declarations: about 30 KiB
    // an element, against the 1 KiB each of 1,000 elements may take.
    std::string html = "<html><head><style>div{";
    for (int i = 0; i < 200; ++i) html += "--custom-" + std::to_string(i) + ":" + "1px;";
    html += "}</style></head><body>";
    for (int i = 0; i < 50; ++i) html += "<div></div>";
    // With a limit of 1000 the declarations exceed the allowance and nothing is returned; a limit
    // of 2000 is enough.
    EXPECT_EQ(parseHTML(html.data(), html.size(), 1000), nullptr);
    DOMNode* root = parseHTML(html.data(), html.size(), 2000);
    ASSERT_NE(root, nullptr);
    freeDOMTree(root);
}

TEST(ParseHtmlDeathTest, MissingTextEndsTheRun) {
    // A null text pointer ends the process with exit status 1 rather than returning.
    EXPECT_EXIT(parseHTML(nullptr, 0), ::testing::ExitedWithCode(1), "");
}

TEST(CollectValueToken, DropsSeparatorsAndEmptyPieces) {
    TokenList* list = createTokenList();
    // Empty pieces, separator-only pieces, ",x" and " / " add nothing, while "10", "mm", "::" and
    // "%" are each kept as one token; every call reports VALUE_TOKEN_OK.
    for (const char* piece : {"", ":", ", ", " ", ",x", " / ", "10", "mm", "::", "%"}) {
        EXPECT_EQ(collectValueToken(piece, std::strlen(piece), list), VALUE_TOKEN_OK);
    }
    ASSERT_EQ(list->count, 4);
    EXPECT_STREQ(list->tokens[0], "10");
    EXPECT_STREQ(list->tokens[1], "mm");
    EXPECT_STREQ(list->tokens[2], "::");
    EXPECT_STREQ(list->tokens[3], "%");
    // freeTokenList releases the tokens, and the list from createTokenList is deleted separately.
    freeTokenList(list);
    delete list;
}

TEST(IsSkippedTag, ExactlyTheEightElements) {
    int skipped = 0;
    // Tags 0 to 399 are scanned and exactly eight must be skipped, and each of the eight named
    // constants must be among them.
    for (uintptr_t tag = 0; tag < 400; ++tag) skipped += isSkippedTag(tag) ? 1 : 0;
    EXPECT_EQ(skipped, 8);
    for (uintptr_t tag : {TAG_BASE, TAG_BASEFONT, TAG_BGSOUND, TAG_LINK, TAG_NOFRAMES, TAG_SCRIPT,
                          TAG_STYLE, TAG_TEMPLATE}) {
        EXPECT_TRUE(isSkippedTag(tag));
    }
}

}  // namespace
