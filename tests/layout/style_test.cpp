/*
 * Tests how CSS declarations on a DOM node become flexbox (Yoga) style values. A table of cases
 * each builds a div, adds declarations, runs applyStyles on a fresh Yoga node and checks the
 * getters or the margins and paddings after a layout. Further tests show that applyStyles passes
 * over a declaration without tokens and stops at one whose value list is null, and that it refuses
 * numbers beyond float range with a logged error. Others check the size of the styleSetters table
 * and that bindLayout mirrors the DOM tree into Yoga nodes in document order, for deep and wide
 * trees too.
 */
#include "layout/style.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "layout/css_property_ids.h"
#include "layout/text.h"
#include "layout_fixture.h"
#include "support/child_log.h"
#include "support/temp_dir.h"

using layouttest::Document;

namespace {

using Decl = Document::Declaration;

YGValue points(float value) {
    return {value, YGUnitPoint};
}
YGValue percent(float value) {
    return {value, YGUnitPercent};
}
// UNSET is what a getter reports for an edge nothing has set. AUTO is what the width and height
// getters report for "auto" and, as the ApplyStyles test shows, for Yoga's default.
const YGValue UNSET = {YGUndefined, YGUnitUndefined};
const YGValue AUTO = {YGUndefined, YGUnitAuto};

// Units are always compared, but values only for points and percents: undefined and auto carry an
// undefined value, and EXPECT_FLOAT_EQ on two NaNs would fail.
void expectValue(YGValue actual, YGValue expected, const char* what) {
    EXPECT_EQ(actual.unit, expected.unit) << what;
    if (expected.unit == YGUnitPoint || expected.unit == YGUnitPercent) {
        EXPECT_FLOAT_EQ(actual.value, expected.value) << what;
    }
}

// One row of the binding table; name becomes the test's name through the generator at the end of
// the instantiation.
struct BindCase {
    const char* name;
    std::vector<Decl> styles;  // in list order: the head first, as the parse lists them
    // Receives the Yoga node after applyStyles and makes its own EXPECTs, so each case picks the
    // getters that matter to it.
    std::function<void(YGNodeRef)> check;
};

class BindTable : public ::testing::TestWithParam<BindCase> {};

TEST_P(BindTable, YogaStyleAfterBinding) {
    const BindCase& c = GetParam();
    DOMNode* node = createDOMNode(TAG_DIV);
    // addStyle puts each declaration at the head, so adding from the back leaves node->styles in
    // the order the case lists them.
    for (auto it = c.styles.rbegin(); it != c.styles.rend(); ++it) {
        addStyle(node, it->name, it->id, it->tokens);
    }
    YGNodeRef yoga = YGNodeNew();
    // Only the style list is applied; the node is never bound, so no Document or fonts are needed
    // and both are freed by hand below.
    applyStyles(node->styles, yoga);
    c.check(yoga);
    YGNodeFree(yoga);
    freeDOMTree(node);
}

// Margins as the laid-out box gives them, after the shorthand and single sides.
std::vector<float> layoutMargins(YGNodeRef node) {
    // Laying out in a 100 by 100 box resolves the shorthand, combined-edge and single-side
    // settings into one value per edge, returned left, top, right, bottom to match Sides.
    YGNodeCalculateLayout(node, 100, 100, YGDirectionLTR);
    return {YGNodeLayoutGetMargin(node, YGEdgeLeft), YGNodeLayoutGetMargin(node, YGEdgeTop),
            YGNodeLayoutGetMargin(node, YGEdgeRight), YGNodeLayoutGetMargin(node, YGEdgeBottom)};
}
std::vector<float> layoutPaddings(YGNodeRef node) {
    YGNodeCalculateLayout(node, 100, 100, YGDirectionLTR);
    return {YGNodeLayoutGetPadding(node, YGEdgeLeft), YGNodeLayoutGetPadding(node, YGEdgeTop),
            YGNodeLayoutGetPadding(node, YGEdgeRight), YGNodeLayoutGetPadding(node, YGEdgeBottom)};
}
using Sides = std::vector<float>;  // left, top, right, bottom

INSTANTIATE_TEST_SUITE_P(
    Style, BindTable,
    ::testing::Values(
        BindCase{"WidthPercent",
                 {{"width", CSS_WIDTH, {"50", "%"}}},
                 [](YGNodeRef n) { expectValue(YGNodeStyleGetWidth(n), percent(50), "width"); }},
        BindCase{"WidthAuto",
                 {{"width", CSS_WIDTH, {"auto", ""}}},
                 [](YGNodeRef n) { expectValue(YGNodeStyleGetWidth(n), AUTO, "width"); }},
        BindCase{"WidthUnitIgnored",
                 {{"width", CSS_WIDTH, {"120", "mm"}}},
                 [](YGNodeRef n) { expectValue(YGNodeStyleGetWidth(n), points(120), "width"); }},
        BindCase{"HeightWithoutNumberIsZero",
                 {{"height", CSS_HEIGHT, {"big", ""}}},
                 [](YGNodeRef n) { expectValue(YGNodeStyleGetHeight(n), points(0), "height"); }},
        BindCase{"FlexBasisForms",
                 {{"flex-basis", CSS_FLEX_BASIS, {"30", "%"}}},
                 [](YGNodeRef n) {
                     expectValue(YGNodeStyleGetFlexBasis(n), percent(30), "flex-basis");
                 }},
        BindCase{"MarginTwoTokensAllEdges",
                 {{"margin", CSS_MARGIN, {"3", "mm"}}},
                 [](YGNodeRef n) {
                     // "3", "mm" is one number-unit pair, which sets all four edges; the unit is
                     // not converted, so 3 mm gives 3.
                     EXPECT_EQ(layoutMargins(n), (Sides{3, 3, 3, 3}));
                 }},
        BindCase{"MarginFourTokensVerticalThenHorizontal",
                 {{"margin", CSS_MARGIN, {"1", "mm", "2", "mm"}}},
                 [](YGNodeRef n) {
                     // Two pairs: the first gives top and bottom (1), the second left and right
                     // (2).
                     EXPECT_EQ(layoutMargins(n), (Sides{2, 1, 2, 1}));
                 }},
        BindCase{"MarginSixTokensMiddlePairIsLeftAndRight",
                 {{"margin", CSS_MARGIN, {"1", "mm", "2", "mm", "3", "mm"}}},
                 [](YGNodeRef n) {
                     // Three pairs: top 1, left and right 2, bottom 3.
                     EXPECT_EQ(layoutMargins(n), (Sides{2, 1, 2, 3}));
                 }},
        BindCase{"MarginEightTokensClockwise",
                 {{"margin", CSS_MARGIN, {"1", "mm", "2", "mm", "3", "mm", "4", "mm"}}},
                 [](YGNodeRef n) {
                     // Four pairs go clockwise from the top: top 1, right 2, bottom 3, left 4,
                     // which is {4, 1, 2, 3} in Sides order.
                     EXPECT_EQ(layoutMargins(n), (Sides{4, 1, 2, 3}));
                 }},
        BindCase{"MarginBareNumberBreaksThePairing",
                 {{"margin", CSS_MARGIN, {"0", "5", "mm"}}},
                 [](YGNodeRef n) {
                     // "0" followed by another number instead of a unit breaks the pairing, and no
                     // margin is set at all: every edge checked still reports UNSET.
                     for (YGEdge e : {YGEdgeAll, YGEdgeLeft, YGEdgeTop, YGEdgeVertical}) {
                         expectValue(YGNodeStyleGetMargin(n, e), UNSET, "margin");
                     }
                 }},
        BindCase{"MarginPercentPair",
                 {{"margin", CSS_MARGIN, {"10", "%", "2", "mm"}}},
                 [](YGNodeRef n) {
                     // Each pair keeps its own unit, and the two-pair form is stored on Yoga's
                     // combined vertical and horizontal edges.
                     expectValue(YGNodeStyleGetMargin(n, YGEdgeVertical), percent(10), "vertical");
                     expectValue(YGNodeStyleGetMargin(n, YGEdgeHorizontal), points(2),
                                 "horizontal");
                 }},
        BindCase{"ShorthandAppliedLastWins",
                 // margin-left (55) is listed before margin (53), so margin is applied after it
                 {{"margin-left", CSS_MARGIN_LEFT, {"5", "mm"}}, {"margin", CSS_MARGIN, {"0", ""}}},
                 [](YGNodeRef n) {
                     // The shorthand comes after margin-left in the list and is applied after it,
                     // so its 0 replaces the 5 on the left as well; an empty unit token still
                     // counts as a pair.
                     EXPECT_EQ(layoutMargins(n), (Sides{0, 0, 0, 0}));
                 }},
        BindCase{
            "SingleSideAfterTheShorthand",
            {{"margin", CSS_MARGIN, {"1", "mm"}}, {"margin-bottom", CSS_MARGIN_BOTTOM, {"7", ""}}},
            [](YGNodeRef n) {
                // Here the single side comes later and overrides only the bottom; the shorthand's
                // 1 stays on the other three.
                EXPECT_EQ(layoutMargins(n), (Sides{1, 1, 1, 7}));
            }},
        BindCase{"SingleSidePercent",
                 {{"padding-top", CSS_PADDING_TOP, {"10", "%"}}},
                 [](YGNodeRef n) {
                     expectValue(YGNodeStyleGetPadding(n, YGEdgeTop), percent(10), "top");
                 }},
        BindCase{"TableOfContentsSingleToken",
                 {{"margin-left", CSS_TOC_MARGIN, {"6"}}},
                 [](YGNodeRef n) {
                     // The table-of-contents id takes a single bare number and sets the left
                     // margin in points.
                     expectValue(YGNodeStyleGetMargin(n, YGEdgeLeft), points(6), "left");
                 }},
        BindCase{"PaddingFourTokens",
                 {{"padding", CSS_PADDING, {"1", "mm", "3", "mm"}}},
                 [](YGNodeRef n) {
                     // Padding follows the same pairing rules as margin: two pairs give top and
                     // bottom 1, left and right 3.
                     EXPECT_EQ(layoutPaddings(n), (Sides{3, 1, 3, 1}));
                 }},
        BindCase{"DisplayFlexMakesARowWhateverTheDirection",
                 {{"flex-direction", CSS_FLEX_DIRECTION, {"column", ""}},
                  {"display", CSS_DISPLAY, {"flex", ""}}},
                 [](YGNodeRef n) {
                     // display: flex is applied after flex-direction: column in this list and
                     // still leaves a row.
                     EXPECT_EQ(YGNodeStyleGetFlexDirection(n), YGFlexDirectionRow);
                     EXPECT_EQ(YGNodeStyleGetDisplay(n), YGDisplayFlex);
                 }},
        BindCase{"DisplayNone",
                 {{"display", CSS_DISPLAY, {"none", ""}}},
                 [](YGNodeRef n) { EXPECT_EQ(YGNodeStyleGetDisplay(n), YGDisplayNone); }},
        BindCase{"KeywordsOutsideTheMapsChangeNothing",
                 {{"position", CSS_POSITION, {"static", ""}},
                  {"align-self", CSS_ALIGN_SELF, {"stretch", ""}},
                  {"flex-direction", CSS_FLEX_DIRECTION, {"Row", ""}},
                  {"overflow", CSS_CUSTOM, {"clip", ""}}},
                 [](YGNodeRef n) {
                     // Keywords not in the maps leave Yoga's defaults in place: "static",
                     // "stretch", the capitalised "Row" and "clip" change nothing.
                     EXPECT_EQ(YGNodeStyleGetPositionType(n), YGPositionTypeRelative);
                     EXPECT_EQ(YGNodeStyleGetAlignSelf(n), YGAlignAuto);
                     EXPECT_EQ(YGNodeStyleGetFlexDirection(n), YGFlexDirectionColumn);
                     EXPECT_EQ(YGNodeStyleGetOverflow(n), YGOverflowVisible);
                 }},
        BindCase{"KeywordMaps",
                 {{"position", CSS_POSITION, {"absolute", ""}},
                  {"justify-content", CSS_JUSTIFY_CONTENT, {"space-evenly", ""}},
                  {"flex-wrap", CSS_FLEX_WRAP, {"wrap-reverse", ""}},
                  {"flex-direction", CSS_FLEX_DIRECTION, {"row-reverse", ""}},
                  {"direction", CSS_DIRECTION, {"rtl", ""}},
                  {"align-self", CSS_ALIGN_SELF, {"baseline", ""}},
                  {"align-items", CSS_ALIGN_ITEMS, {"center", ""}},
                  {"align-content", CSS_ALIGN_CONTENT, {"space-around", ""}},
                  {"overflow", CSS_CUSTOM, {"hidden", ""}}},
                 [](YGNodeRef n) {
                     // Each mapped keyword reaches its Yoga enum; overflow arrives under the
                     // custom id and is matched by its name.
                     EXPECT_EQ(YGNodeStyleGetPositionType(n), YGPositionTypeAbsolute);
                     EXPECT_EQ(YGNodeStyleGetJustifyContent(n), YGJustifySpaceEvenly);
                     EXPECT_EQ(YGNodeStyleGetFlexWrap(n), YGWrapWrapReverse);
                     EXPECT_EQ(YGNodeStyleGetFlexDirection(n), YGFlexDirectionRowReverse);
                     EXPECT_EQ(YGNodeStyleGetDirection(n), YGDirectionRTL);
                     EXPECT_EQ(YGNodeStyleGetAlignSelf(n), YGAlignBaseline);
                     EXPECT_EQ(YGNodeStyleGetAlignItems(n), YGAlignCenter);
                     EXPECT_EQ(YGNodeStyleGetAlignContent(n), YGAlignSpaceAround);
                     EXPECT_EQ(YGNodeStyleGetOverflow(n), YGOverflowHidden);
                 }},
        BindCase{"GapWithPercentInItsOneTokenIsALength",
                 {{"gap", CSS_CUSTOM, {"10%", ""}}},
                 [](YGNodeRef n) {
                     // A percent inside the single token is not read as a unit: "10%" sets a
                     // length of 10 on both gutters.
                     EXPECT_FLOAT_EQ(YGNodeStyleGetGap(n, YGGutterRow), 10);
                     EXPECT_FLOAT_EQ(YGNodeStyleGetGap(n, YGGutterColumn), 10);
                 }},
        BindCase{"RowAndColumnGap",
                 {{"row-gap", CSS_CUSTOM, {"4", ""}}, {"column-gap", CSS_CUSTOM, {"2.5mm", ""}}},
                 [](YGNodeRef n) {
                     // row-gap and column-gap set their own gutters; "2.5mm" in one token gives
                     // 2.5.
                     EXPECT_FLOAT_EQ(YGNodeStyleGetGap(n, YGGutterRow), 4);
                     EXPECT_FLOAT_EQ(YGNodeStyleGetGap(n, YGGutterColumn), 2.5F);
                 }},
        BindCase{"TheGapMetFirstInTheDocumentIsAppliedLast",
                 // custom properties are listed newest name first
                 {{"row-gap", CSS_FIRST_CUSTOM_NAME + 1, {"8", ""}},
                  {"gap", CSS_FIRST_CUSTOM_NAME, {"3", ""}}},
                 [](YGNodeRef n) {
                     // row-gap heads the list and is applied first; gap, applied last, sets both
                     // gutters to 3 over the 8.
                     EXPECT_FLOAT_EQ(YGNodeStyleGetGap(n, YGGutterRow), 3);
                     EXPECT_FLOAT_EQ(YGNodeStyleGetGap(n, YGGutterColumn), 3);
                 }},
        BindCase{"PercentGapCannotBeHonoured",
                 {{"gap", CSS_CUSTOM, {"10", "%"}}},
                 [](YGNodeRef
                        n) { EXPECT_TRUE(YGFloatIsUndefined(YGNodeStyleGetGap(n, YGGutterRow))); }},
        BindCase{"FlexNumbers",
                 {{"flex-shrink", CSS_FLEX_SHRINK, {"0.5", ""}},
                  {"flex-grow", CSS_FLEX_GROW, {"3", ""}},
                  {"flex", CSS_FLEX, {"2", "1", "auto"}},
                  {"aspect-ratio", CSS_CUSTOM, {"1.5", ""}}},
                 [](YGNodeRef n) {
                     // flex is applied last in this list, yet grow and shrink keep their own
                     // values; Yoga's flex getter gives the first token, 2.
                     EXPECT_FLOAT_EQ(YGNodeStyleGetFlex(n), 2);
                     EXPECT_FLOAT_EQ(YGNodeStyleGetFlexGrow(n), 3);
                     EXPECT_FLOAT_EQ(YGNodeStyleGetFlexShrink(n), 0.5F);
                     EXPECT_FLOAT_EQ(YGNodeStyleGetAspectRatio(n), 1.5F);
                 }},
        BindCase{"MinMaxSizes",
                 {{"min-width", CSS_MIN_WIDTH, {"20", "%"}},
                  {"min-height", CSS_MIN_HEIGHT, {"5", "mm"}},
                  {"max-width", CSS_MAX_WIDTH, {"90", "mm"}},
                  {"max-height", CSS_MAX_HEIGHT, {"50", "%"}}},
                 [](YGNodeRef n) {
                     // Percent stays percent, and mm becomes plain points, on both minimum and
                     // maximum sizes.
                     expectValue(YGNodeStyleGetMinWidth(n), percent(20), "min-width");
                     expectValue(YGNodeStyleGetMinHeight(n), points(5), "min-height");
                     expectValue(YGNodeStyleGetMaxWidth(n), points(90), "max-width");
                     expectValue(YGNodeStyleGetMaxHeight(n), percent(50), "max-height");
                 }},
        BindCase{"Positions",
                 {{"left", CSS_LEFT, {"10", "%"}},
                  {"top", CSS_TOP, {"5", "mm"}},
                  {"right", CSS_RIGHT, {"1", ""}},
                  {"bottom", CSS_BOTTOM, {"2", "%"}}},
                 [](YGNodeRef n) {
                     // An empty unit token gives points, as "right" shows.
                     expectValue(YGNodeStyleGetPosition(n, YGEdgeLeft), percent(10), "left");
                     expectValue(YGNodeStyleGetPosition(n, YGEdgeTop), points(5), "top");
                     expectValue(YGNodeStyleGetPosition(n, YGEdgeRight), points(1), "right");
                     expectValue(YGNodeStyleGetPosition(n, YGEdgeBottom), percent(2), "bottom");
                 }},
        BindCase{"BordersAndOtherPropertiesTakeNoRoom",
                 {{"border", CSS_BORDER, {"1", "mm", "solid", "red"}},
                  {"color", CSS_COLOR, {"red", ""}}},
                 [](YGNodeRef n) {
                     // border and color set nothing that takes room: all four paddings stay 0
                     // after layout.
                     EXPECT_EQ(layoutPaddings(n), (Sides{0, 0, 0, 0}));
                 }}),
    [](const ::testing::TestParamInfo<BindCase>& info) { return info.param.name; });

TEST(ApplyStyles, SkipsEmptyValuesAndStopsAtADeclarationWithoutValues) {
    DOMNode* node = createDOMNode(TAG_DIV);
    addStyle(node, "height", CSS_HEIGHT, {"20", ""});  // after the stop: never applied
    // The returned declaration is kept so that its value list can be removed below.
    StyleAttribute* broken = addStyle(node, "min-width", CSS_MIN_WIDTH, {"1", ""});
    addStyle(node, "width", CSS_WIDTH, {});  // no tokens: passed over
    addStyle(node, "max-width", CSS_MAX_WIDTH, {"9", ""});
    // Freeing and nulling the value list leaves a declaration without values, and applyStyles
    // stops there. max-width at the head is applied, width with no tokens is passed over, and
    // height behind the stop is never reached.
    freeTokenList(broken->values);
    delete broken->values;
    broken->values = nullptr;
    YGNodeRef yoga = YGNodeNew();
    applyStyles(node->styles, yoga);
    expectValue(YGNodeStyleGetMaxWidth(yoga), points(9), "max-width");
    expectValue(YGNodeStyleGetWidth(yoga), AUTO, "width");
    // Height stays at Yoga's auto default because the walk ended at min-width.
    expectValue(YGNodeStyleGetHeight(yoga), AUTO, "height");
    YGNodeFree(yoga);
    freeDOMTree(node);
}

// Yoga lays out in floats: a number past the largest would reach it as
// infinity (an aspect ratio of infinity stops the engine). It is refused,
// with the property and the value, and nothing after it is applied; a number
// within the range is applied as ever.
TEST(ApplyStyles, NumbersPastTheLayoutEnginesRangeAreRefused) {
    // Each case is a declaration and the start of the error line expected after "[LOG_ERROR] ".
    // For example, 4e38 is past the float maximum 3.40282e+38, while 3e38 is within it and
    // applied.
    const struct {
        const char* name;
        uint32_t id;
        std::vector<const char*> tokens;
        const char* logged;  // "" when applied
    } cases[] = {
        {"aspect-ratio",
         CSS_CUSTOM,
         {"4e38", ""},
         "style aspect-ratio: 4e+38 is past the range of the layout engine (at most 3.40282e+38 "
         "either way)"},
        {"height",
         CSS_HEIGHT,
         {"400000000000000000000000000000000000000", "mm"},
         "style height: 4e+38 is past"},
        {"margin-top", CSS_MARGIN_TOP, {"-1e39", "mm"}, "style margin-top: -1e+39 is past"},
        {"flex-grow", CSS_FLEX_GROW, {"inf"}, "style flex-grow: inf is past"},
        {"aspect-ratio", CSS_CUSTOM, {"3e38", ""}, ""},
        {"flex-grow", CSS_FLEX_GROW, {"300000000000000000000000000000000000000"}, ""},
        {"height", CSS_HEIGHT, {"1e30", "mm"}, ""},
        {"flex-direction", CSS_FLEX_DIRECTION, {"column-reverse"}, ""},
    };
    // Each case runs in a child process with its own temporary directory, and the log it writes is
    // returned for the checks below.
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        const std::string log = testsupport::logOfChild(dir, 0, [&c] {
            DOMNode* node = createDOMNode(TAG_DIV);
            // Added first, width ends up behind the case's declaration in the list, so it is set
            // only when applyStyles got past that declaration.
            addStyle(node, "width", CSS_WIDTH, {"7", "mm"});  // after it in the list
            addStyle(node, c.name, c.id, c.tokens);
            YGNodeRef yoga = YGNodeNew();
            const bool applied = applyStyles(node->styles, yoga);
            const bool widthSet = YGNodeStyleGetWidth(yoga).unit == YGUnitPoint;
            YGNodeFree(yoga);
            freeDOMTree(node);
            // The child returns 0 only when applyStyles reports success exactly for the cases
            // meant to apply and width was set exactly when it did.
            return applied == (*c.logged == 0) && widthSet == applied ? 0 : 1;
        });
        // An applied case must log no error at all; a refused one must log its property and value
        // in the expected text.
        if (*c.logged == 0) {
            EXPECT_EQ(log.find("[LOG_ERROR]"), std::string::npos) << c.name << ": " << log;
        } else {
            EXPECT_NE(log.find(std::string("[LOG_ERROR] ") + c.logged), std::string::npos)
                << c.name << ": " << log;
        }
    }
}

TEST(StyleSetters, TableHasEveryRow) {
    // The table holds 38 property names; "border" is not among them, and the single-side padding
    // and the position properties go through the shared setters.
    EXPECT_EQ(styleSetters.size(), 38U);
    EXPECT_EQ(styleSetters.count("border"), 0U);
    EXPECT_EQ(styleSetters.at("padding-left"), &setYogaPadding);
    EXPECT_EQ(styleSetters.at("bottom"), &setYogaPosition);
}

// The div, the text, the p and a TAG_TEXT element made with element() go under body in that order,
// with a page-number text inside the div.
TEST(BindLayout, MirrorsTheTreeInDocumentOrder) {
    Document doc;
    DOMNode* html = doc.element(doc.root(), TAG_HTML);
    DOMNode* body = doc.element(html, TAG_BODY, {{"width", CSS_WIDTH, {"100", "mm"}}});
    std::vector<DOMNode*> children;
    children.push_back(doc.element(body, TAG_DIV));
    children.push_back(doc.text(body, "text"));
    children.push_back(doc.element(body, TAG_P));
    DOMNode* inner = doc.text(children[0], "inner", PAGE_NUMBER);
    // This node gets no text and no layout pointer here, so the layout check below shows that
    // bindLayout sets it.
    DOMNode* plaintext = doc.element(body, TAG_TEXT);  // an element numbered like text

    doc.layOut();
    YGNodeRef root = doc.yoga();
    // The Yoga root's context is the document node itself; html is its only child.
    EXPECT_EQ(YGNodeGetContext(root), doc.root());
    ASSERT_EQ(YGNodeGetChildCount(root), 1U);
    YGNodeRef htmlYoga = YGNodeGetChild(root, 0);
    EXPECT_EQ(YGNodeGetContext(htmlYoga), html);
    YGNodeRef bodyYoga = YGNodeGetChild(htmlYoga, 0);
    EXPECT_EQ(YGNodeGetContext(bodyYoga), body);
    expectValue(YGNodeStyleGetWidth(bodyYoga), points(100), "body width");
    // The element is appended last, matching its place among body's children.
    children.push_back(plaintext);
    ASSERT_EQ(YGNodeGetChildCount(bodyYoga), children.size());
    for (size_t i = 0; i < children.size(); ++i) {
        YGNodeRef child = YGNodeGetChild(bodyYoga, i);
        EXPECT_EQ(YGNodeGetContext(child), children[i]) << i;
        // Only nodes that isMeasuredText accepts get a measure function, so the TAG_TEXT element
        // follows that function rather than its tag.
        EXPECT_EQ(YGNodeHasMeasureFunc(child), isMeasuredText(children[i])) << i;
        EXPECT_EQ(children[i]->layout, html->layout) << i;
    }
    // The page-number text is the first child of the div's Yoga node and is measured too.
    YGNodeRef innerYoga = YGNodeGetChild(YGNodeGetChild(bodyYoga, 0), 0);
    EXPECT_EQ(YGNodeGetContext(innerYoga), inner);
    EXPECT_TRUE(YGNodeHasMeasureFunc(innerYoga));
    EXPECT_EQ(inner->layout, doc.root()->layout);
    EXPECT_NE(inner->layout, nullptr);
    // The measured nodes were laid out with their text.
    EXPECT_FALSE(inner->lines.empty());
}

// 512 nested divs under html, with 5000 spans at the bottom, check that binding handles both depth
// and width.
TEST(BindLayout, DeepAndWideTrees) {
    Document doc;
    DOMNode* node = doc.element(doc.root(), TAG_HTML);
    for (int depth = 0; depth < 512; ++depth) node = doc.element(node, TAG_DIV);
    for (int i = 0; i < 5000; ++i) doc.element(node, TAG_SPAN);
    doc.layOut();
    YGNodeRef yoga = doc.yoga();
    // 513 steps down from the Yoga root: one for html and one for each div.
    for (int depth = 0; depth < 513; ++depth) yoga = YGNodeGetChild(yoga, 0);
    EXPECT_EQ(YGNodeGetContext(yoga), node);
    EXPECT_EQ(YGNodeGetChildCount(yoga), 5000U);
    // The last span bound is the innermost div's last DOM child, so the 5000 children keep their
    // order.
    EXPECT_EQ(YGNodeGetContext(YGNodeGetChild(yoga, 4999)), node->lastChild);
}

}  // namespace
