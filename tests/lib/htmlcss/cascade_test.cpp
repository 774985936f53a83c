/*
 * Tests how the cascade picks each element's declarations. Each case builds a whole document with
 * one style element, a body and, optionally, a built-in sheet. It then compares the rendered
 * declarations of one element by id. In the expected strings, declarations are joined by "; ", a
 * dimension shows as "number|unit", and an important one ends in " !". The cases cover
 * specificity, source order, importance against the style attribute, the built-in sheet, the order
 * in which properties are numbered, recovery from broken CSS, and sheets outside the document
 * tree.
 */
#include "htmlcss/cascade.h"

#include <gtest/gtest.h>

#include "test_document.h"

namespace htmlcss {
namespace {

using testing::byId;
using testing::declarations;
using testing::parseDocument;

// The CSS goes into a head style element and the body markup into body; builtIn is passed through
// as the built-in sheet.
std::string resolved(const std::string& css, const std::string& body, const std::string& id,
                     const std::string& builtIn = "") {
    const auto document = parseDocument(
        "<html><head><style>" + css + "</style></head><body>" + body + "</body></html>", builtIn);
    return declarations(*document, byId(*document, id));
}

TEST(Cascade, SpecificityThenSourceOrder) {
    const std::string body = R"(<div id="x" class="c d">x</div>)";
    // Worked cases: an id beats a class and a class beats a type; between .c and .d, which are
    // equally specific, the later one wins; two classes beat one; and a type plus a class (div.d)
    // beats a lone class.
    EXPECT_EQ(resolved("#x{color:red} .c{color:blue} div{color:green}", body, "x"), "color:red");
    EXPECT_EQ(resolved(".c{color:blue} .d{color:green}", body, "x"), "color:green");
    EXPECT_EQ(resolved(".c.d{color:blue} .d{color:green}", body, "x"), "color:blue");
    EXPECT_EQ(resolved("div.d{color:blue} .c{color:green}", body, "x"), "color:blue");
    // Within one block the later declaration wins.
    EXPECT_EQ(resolved(".c{color:blue;color:green}", body, "x"), "color:green");
    // A value that does not parse is dropped at once and does not hide the
    // declaration before it.
    EXPECT_EQ(resolved(".c{width:10mm;width:bogus}", body, "x"), "width:10|mm");
}

// A normal style attribute beats an id rule, but an important sheet rule beats a normal attribute.
// When both are important, the attribute wins. Inside one attribute, an earlier important value
// beats a later normal one, and "! IMPORTANT" with a space and upper case still counts.
TEST(Cascade, ImportantAgainstTheStyleAttribute) {
    EXPECT_EQ(resolved("#x{color:red}", R"(<p id="x" style="color:blue">x</p>)", "x"),
              "color:blue");
    EXPECT_EQ(resolved("p{color:red !important}", R"(<p id="x" style="color:blue">x</p>)", "x"),
              "color:red !");
    EXPECT_EQ(resolved("#x{color:red !important}",
                       R"(<p id="x" style="color:blue !important">x</p>)", "x"),
              "color:blue !");
    EXPECT_EQ(resolved("", R"(<p id="x" style="color:blue !important; color: green">x</p>)", "x"),
              "color:blue !");
    EXPECT_EQ(resolved("p{color:red ! IMPORTANT}", R"(<p id="x">x</p>)", "x"), "color:red !");
}

TEST(Cascade, BuiltInSheetYieldsToDocumentRules) {
    const std::string builtIn = "header,footer{position: absolute;width:100%}";
    const std::string body = R"(<header id="h">h</header><header id="k" class="flow">k</header>)";
    // Without document rules, header "h" keeps both built-in declarations.
    EXPECT_EQ(resolved("", body, "h", builtIn), "position:absolute; width:100|%");
    // Any document rule wins over the built-in sheet, however low its specificity.
    EXPECT_EQ(resolved(".flow{position:relative} *{width:50%}", body, "k", builtIn),
              "position:relative; width:50|%");
    // An important built-in declaration wins over everything.
    EXPECT_EQ(resolved("#k{width:50% !important}", body, "k", "header{width:10mm !important}"),
              "width:10|mm !");
}

// Output follows property order, not source order: the margin shorthand does not overwrite the
// earlier margin-left, and both are kept.
TEST(Cascade, ShorthandsAndLonghandsAreKeptApartInPropertyOrder) {
    EXPECT_EQ(
        resolved("#x{margin-left:2mm;margin:1mm;width:5mm;color:red}", R"(<p id="x">x</p>)", "x"),
        "color:red; margin:1|mm; margin-left:2|mm; width:5|mm");
}

// Property ids from PROPERTY_FIRST_CUSTOM_NAME upward are handed out in the order names are first
// met: the built-in sheet first, then the head style, the style attribute, and the later body
// style. gap, overflow and row-gap get ids in this range too. In the result, width comes before
// them. "--z:2" from the later sheet wins by source order, and "--A" keeps "x y" without the outer
// spaces.
TEST(Cascade, CustomPropertiesAreNumberedInTheOrderFirstMet) {
    const auto document = parseDocument(
        R"(<html><head><style>.a{--z:1;gap:2mm}</style></head>)"
        R"(<body><div id="x" class="a" style="overflow:hidden; --A: x y ;width:1mm"></div>)"
        R"(<style>.a{row-gap:1mm; --z: 2}</style></body></html>)",
        "p{--builtin:1}");
    EXPECT_EQ(document->propertyName(PROPERTY_FIRST_CUSTOM_NAME), "--builtin");
    EXPECT_EQ(document->propertyName(PROPERTY_FIRST_CUSTOM_NAME + 1), "--z");
    EXPECT_EQ(document->propertyName(PROPERTY_FIRST_CUSTOM_NAME + 2), "gap");
    EXPECT_EQ(document->propertyName(PROPERTY_FIRST_CUSTOM_NAME + 3), "overflow");
    EXPECT_EQ(document->propertyName(PROPERTY_FIRST_CUSTOM_NAME + 4), "--A");
    EXPECT_EQ(document->propertyName(PROPERTY_FIRST_CUSTOM_NAME + 5), "row-gap");
    EXPECT_EQ(declarations(*document, byId(*document, "x")),
              "width:1|mm; --z:2; gap:2mm; overflow:hidden; --A:x y; row-gap:1mm");
}

TEST(Cascade, MalformedCssRecovery) {
    const std::string css = R"(
        div{color:red;;; width:: 5mm; height 5mm; ;margin:1mm; *zoom: 1; padding:2mm}
        @media print { div{color:blue} p{color:blue} }
        @import "x.css";
        p{color:green; @page{margin:0} width:3mm}
        span{} {bad} .ok{display:flex}
        p{x:(;height:9mm);font-size:12pt}
        #bad"string
        {color:red}
        .u{width:"unterminated
        ;height:1mm}
    )";
    const std::string body =
        R"(<div id="d">d</div><p id="p" class="ok">p</p><i id="u" class="u">u</i>)";
    // For div: "width:: 5mm", "height 5mm" and "*zoom" are dropped while the declarations around
    // them survive. The rules inside the print media block do not apply, so div stays red.
    EXPECT_EQ(resolved(css, body, "d"), "color:red; margin:1|mm; padding:2|mm");
    // A semicolon inside parentheses does not end the declaration.
    EXPECT_EQ(resolved(css, body, "p"),
              "color:green; display:flex; font-size:12|pt; width:3|mm; x:(;height:9mm)");
    // The width with an unterminated string is dropped, but the height on the next line survives.
    EXPECT_EQ(resolved(css, body, "u"), "height:1|mm");
}

TEST(Cascade, AStrayClosingBraceEndsNothingButItsOwnRule) {
    // A stray "}" becomes part of the next rule's selector, and that rule is lost. In the first
    // case ".a" is dropped, leaving blue; in the second, ".b" is dropped, leaving red.
    EXPECT_EQ(resolved("} .a{color:red} .b{color:blue}", R"(<p id="x" class="a b">x</p>)", "x"),
              "color:blue");
    EXPECT_EQ(resolved(".a{color:red}} .b{width:1mm}", R"(<p id="x" class="a b">x</p>)", "x"),
              "color:red");
}

TEST(Cascade, UnclosedBlocksEndWithTheSheet) {
    // An unclosed block ends with the sheet and keeps its declarations, but an unclosed function
    // loses the declaration it sits in.
    EXPECT_EQ(resolved(".a{color:red; width:2mm", R"(<p id="x" class="a">x</p>)", "x"),
              "color:red; width:2|mm");
    EXPECT_EQ(resolved(".a{color:red; width: fn(", R"(<p id="x" class="a">x</p>)", "x"),
              "color:red");
}

TEST(Cascade, StyleSheetsOutsideTheDocumentTreeAreNotApplied) {
    const std::string html =
        R"(<html><body><template><style>p{color:red}</style></template>)"
        R"(<svg><style>p{width:1mm}</style></svg><p id="x">x</p></body></html>)";
    const auto document = parseDocument(html);
    // Style elements inside template and svg give the p nothing.
    EXPECT_EQ(declarations(*document, byId(*document, "x")), "");
}

TEST(Cascade, IdenticalStyleAttributesAreParsedOnce) {
    const auto document =
        parseDocument(R"(<p id="a" style="color:red">a</p><p id="b" style="color:red">b</p>)");
    // Both paragraphs share one parsed inline style, because their style attributes are the same
    // text.
    EXPECT_EQ(byId(*document, "a")->inlineStyle, byId(*document, "b")->inlineStyle);
    EXPECT_EQ(declarations(*document, byId(*document, "b")), "color:red");
}

}  // namespace
}  // namespace htmlcss
