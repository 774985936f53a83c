/*
 * Checks how parseDeclarationList validates a value by its property and splits it into pieces.
 * Numbers are kept apart from units, keywords are lowercased, separators become pieces of their
 * own, and shorthands are reordered; an invalid value drops the whole declaration. pieces joins
 * the first declaration's pieces with | so each expectation reads as one string, and expectAll
 * runs a list of such cases.
 */
#include "htmlcss/property_values.h"

#include <gtest/gtest.h>

#include <string>

#include "htmlcss/css_parser.h"

namespace htmlcss {
namespace {

// The pieces of one declaration joined by "|", or "dropped".
std::string pieces(const std::string& declaration) {
    PropertyRegistry properties;
    // A fresh registry per call keeps names numbered in one case from affecting the next.
    const std::vector<Declaration> parsed = parseDeclarationList(declaration, properties);
    // An empty result means the value was rejected; only the first declaration is inspected.
    if (parsed.empty()) return "dropped";
    std::string out;
    for (size_t i = 0; i < parsed[0].pieces.size(); ++i) {
        if (i > 0) out += '|';
        out += parsed[0].pieces[i];
    }
    return out;
}

struct Case {
    const char* declaration;
    const char* pieces;
};

void expectAll(std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(pieces(c.declaration), c.pieces) << c.declaration;
}

// Numbers are rewritten in shortest form (.5 to 0.5, 1e1 to 10) and units are lowercased. Sizes
// reject negatives and unitless non-zero values, while left, letter-spacing and vertical-align
// accept negatives and line-height takes a bare number.
TEST(PropertyValues, LengthsAndPercentages) {
    expectAll({
        {"width: 120mm", "120|mm"},
        {"width: 50%", "50|%"},
        {"width: 12.5PX", "12.5|px"},
        {"height: auto", "auto"},
        {"width: 0", "0"},
        {"width: .5in", "0.5|in"},
        {"width: 1e1pt", "10|pt"},
        {"left: -3mm", "-3|mm"},
        {"max-width: none", "none"},
        {"width: fit-content(40%)", "fit-content(|40|%|)"},
        {"width: 100", "dropped"},    // a length needs a unit
        {"width: -5mm", "dropped"},   // no negative sizes
        {"width: 10 mm", "dropped"},  // number and unit apart are two values
        {"width: calc(100% - 2mm)", "dropped"},
        {"width: 5deg", "dropped"},
        {"padding-top: -1px", "dropped"},
        {"line-height: 1.5", "1.5"},
        {"line-height: 150%", "150|%"},
        {"font-size: 10.5pt", "10.5|pt"},
        {"font-size: x-large", "x-large"},
        {"letter-spacing: -0.5px", "-0.5|px"},
        {"vertical-align: -2px", "-2|px"},
        {"text-indent: 2em hanging", "2|em| |hanging"},
    });
}

// Box shorthands take one to four values, with each space kept as a piece. margin allows auto and
// negatives; padding rejects auto.
TEST(PropertyValues, MultiValueMarginsAndPaddings) {
    expectAll({
        {"margin: 1mm 2mm", "1|mm| |2|mm"},
        {"margin: 0 auto", "0| |auto"},
        {"margin: 1px 2px 3px 4px", "1|px| |2|px| |3|px| |4|px"},
        {"margin: 1px 2px 3px 4px 5px", "dropped"},
        {"margin: 5% -2mm", "5|%| |-2|mm"},
        {"padding: 1mm 2mm 3mm", "1|mm| |2|mm| |3|mm"},
        {"padding: 1mm auto", "dropped"},
        {"margin-left: auto", "auto"},
    });
}

// Keywords are lowercased and checked against each property's own set. CSS-wide keywords must
// stand alone, font-weight must be positive, z-index must be an integer and flex-shrink must not
// be negative.
TEST(PropertyValues, Keywords) {
    expectAll({
        {"display: FLEX", "flex"},
        {"display: inline flex", "inline| |flex"},
        {"display: block block", "dropped"},
        {"display: table-cell", "table-cell"},
        {"position: absolute", "absolute"},
        {"position: middle", "dropped"},
        {"flex-direction: column-reverse", "column-reverse"},
        {"justify-content: space-between", "space-between"},
        {"justify-content: safe center", "safe| |center"},
        {"align-items: first baseline", "first| |baseline"},
        {"align-self: stretch", "stretch"},
        {"text-align: right", "right"},
        {"white-space: pre-wrap", "pre-wrap"},
        {"overflow-x: hidden", "hidden"},
        {"font-weight: bold", "bold"},
        {"font-weight: 700", "700"},
        {"font-weight: 0", "dropped"},
        {"font-style: oblique 10deg", "oblique| |10|deg"},
        {"z-index: -2", "-2"},
        {"z-index: 1.5", "dropped"},
        {"opacity: .25", "0.25"},
        {"flex-grow: 2", "2"},
        {"flex-shrink: -1", "dropped"},
        {"text-decoration-line: underline overline", "underline| |overline"},
        {"width: inherit", "inherit"},
        {"color: INITIAL", "initial"},
        {"width: inherit 2px", "dropped"},
    });
}

// Hex colours split into # and one piece per channel: three or four digits give single digits, six
// or eight give pairs, so #ff00 reads as four single digits. Other lengths and non-hex digits
// drop. Colour functions lowercase their name, rewrite commas as ", ", and need three or four
// arguments.
TEST(PropertyValues, ColourForms) {
    expectAll({
        {"color: #f00", "#|f|0|0"},
        {"color: #FF8000", "#|ff|80|00"},
        {"color: #f008", "#|f|0|0|8"},
        {"color: #ff000080", "#|ff|00|00|80"},
        {"color: #ff00", "#|f|f|0|0"},
        {"color: #12345", "dropped"},
        {"color: #ggg", "dropped"},
        {"color: rgb(10, 20, 30)", "rgb(|10|, |20|, |30|)"},
        {"color: RGBA(10,20,30,0.5)", "rgba(|10|, |20|, |30|, |0.5|)"},
        {"color: rgb(10 20 30 / 50%)", "rgb(|10| |20| |30| / |50|%|)"},
        {"color: rgb(100%, 0%, 50%)", "rgb(|100|%|, |0|%|, |50|%|)"},
        {"color: rgb(1, 2)", "dropped"},
        {"color: rgb(1, 2, 3, 4, 5)", "dropped"},
        {"color: hsl(120, 100%, 50%)", "hsl(|120|, |100|%|, |50|%|)"},
        {"color: hsla(0.5turn 50% 50% / .3)", "hsla(|0.5|turn| |50|%| |50|%| / |0.3|)"},
        {"color: Red", "red"},
        {"color: rebeccapurple", "rebeccapurple"},
        {"color: transparent", "transparent"},
        {"color: currentColor", "currentcolor"},
        {"color: notacolour", "dropped"},
        {"color: lab(50% 40 30)", "dropped"},
        {"background-color: #fff", "#|f|f|f"},
        {"border-top-color: grey", "grey"},
    });
}

// Shorthands are written in a fixed order whatever the source order: border as width, style,
// colour; flex as grow, shrink, basis; flex-flow as direction, wrap; text-decoration as line,
// style, colour. Two values for one slot drop the declaration.
TEST(PropertyValues, ShorthandsInCanonicalOrder) {
    expectAll({
        {"border: 1px solid red", "1|px| |solid| |red"},
        {"border: red solid 1px", "1|px| |solid| |red"},
        {"border: dashed 2mm", "2|mm| |dashed"},
        {"border: none", "none"},
        {"border: 0", "0"},
        {"border: thin #00f", "thin| |#|0|0|f"},
        {"border-left: 3px dotted rgb(1,2,3)", "3|px| |dotted| |rgb(|1|, |2|, |3|)"},
        {"border: 1px solid red blue", "dropped"},
        {"border: 1px 2px", "dropped"},
        {"flex: 1", "1"},
        {"flex: 1 1 0%", "1| |1| |0|%"},
        {"flex: 2 3", "2| |3"},
        {"flex: 30mm 2", "2| |30|mm"},
        {"flex: none", "none"},
        {"flex-flow: wrap column", "column| |wrap"},
        {"text-decoration: red underline dotted", "underline| |dotted| |red"},
    });
}

// Quoted names lose their quotes, and unquoted words are joined by one space. Generic families are
// lowercased while other names keep their case. A trailing comma, a length or a CSS-wide keyword
// in the list drops the declaration.
TEST(PropertyValues, FontFamilyLists) {
    expectAll({
        {"font-family: \"Noto Sans CJK SC\", serif", "Noto Sans CJK SC|, |serif"},
        {"font-family: 'WenQuanYi Zen Hei'", "WenQuanYi Zen Hei"},
        {"font-family: Arial   Black , SANS-SERIF", "Arial Black|, |sans-serif"},
        {"font-family: 宋体, SimSun", "宋体|, |SimSun"},
        {"font-family: serif,", "dropped"},
        {"font-family: 12px", "dropped"},
        {"font-family: a, inherit", "dropped"},
    });
}

// Properties the value table does not cover, custom ones included, keep their source text as one
// piece: comments are removed, whitespace is collapsed and !important is left out.
TEST(PropertyValues, PropertiesOutsideTheTableKeepTheirText) {
    expectAll({
        {"gap: 2mm", "2mm"},
        {"overflow: hidden", "hidden"},
        {"background: url(a.png)  no-repeat /* c */ #fff", "url(a.png) no-repeat #fff"},
        {"border-radius: 4px 2px", "4px 2px"},
        {"--Brand-Color: #0d6efd", "#0d6efd"},
        {"--empty:;", ""},
        {"subfonts: true", "true"},
        {"page-break-after: always !important", "always"},
    });
}

// formatCssNumber never uses exponent notation and writes negative zero as 0.
TEST(PropertyValues, NumbersAreWrittenShortestWithoutExponent) {
    EXPECT_EQ(formatCssNumber(10), "10");
    EXPECT_EQ(formatCssNumber(0.1), "0.1");
    EXPECT_EQ(formatCssNumber(-2.25), "-2.25");
    EXPECT_EQ(formatCssNumber(-0.0), "0");
    EXPECT_EQ(formatCssNumber(1e21), "1000000000000000000000");
    EXPECT_EQ(formatCssNumber(1e-7), "0.0000001");
}

}  // namespace
}  // namespace htmlcss
