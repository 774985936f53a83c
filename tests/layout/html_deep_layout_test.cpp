// Documents nested far deeper than any real page. The parse caps the tree at
// 512 levels and hangs everything deeper under the element at the cap, in
// document order; that element's content is laid out apart from the tree
// (capped_layout.h) and hung back under it. These tests check that the result
// is the layout the content gets in place, and that it stays cheap with text
// at every level (which made the flexbox engine lay the content out again for
// every level above the cap).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "layout/capped_layout.h"
#include "layout_fixture.h"

using layouttest::elementById;
using layouttest::yogaNodeOf;

namespace {

struct Box {
    float left, top, width, height;
};

Box boxOf(YGNodeRef node) {
    return {YGNodeLayoutGetLeft(node), YGNodeLayoutGetTop(node), YGNodeLayoutGetWidth(node),
            YGNodeLayoutGetHeight(node)};
}

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "{" << b.left << ", " << b.top << ", " << b.width << ", " << b.height << "}";
}

bool near(const Box& a, const Box& b) {
    auto close = [](float x, float y) { return std::fabs(x - y) < 1e-3f; };
    return close(a.left, b.left) && close(a.top, b.top) && close(a.width, b.width) &&
           close(a.height, b.height);
}

std::string repeat(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

// The element's flexbox children lie in the order of its DOM children.
void expectChildrenMirrored(YGNodeRef yoga, const DOMNode* dom) {
    size_t index = 0;
    for (const DOMNode* child = dom->firstChild; child != nullptr; child = child->nextSibling) {
        ASSERT_LT(index, YGNodeGetChildCount(yoga));
        ASSERT_EQ(YGNodeGetContext(YGNodeGetChild(yoga, index)), child) << "child " << index;
        ++index;
    }
    EXPECT_EQ(index, YGNodeGetChildCount(yoga));
}

TEST(DeepDocument, HundredThousandLevelsWithTextAtEachLayOutInDocumentOrder) {
    const int levels = 100000;
    const std::string html = "<html><body>" + repeat("<div>x", levels) + repeat("</div>", levels);
    layouttest::Document document;
    DOMNode* root = document.parse(html);
    document.layOut();

    // html, body, then divs down to the cap at depth 512, each holding its
    // text and the next div.
    const DOMNode* capped = root->firstChild->lastChild;  // body
    ASSERT_EQ(capped->type, TAG_BODY);
    uint32_t depth = 2;
    while (depth < CAPPED_DEPTH) {
        capped = capped->lastChild;
        ASSERT_EQ(capped->type, TAG_DIV);
        ++depth;
        ASSERT_EQ(capped->firstChild->type, TAG_TEXT);
    }
    // The capped div holds its own text, then each deeper div (empty) with the
    // text that was in it: 1 + 2 × 99,490 nodes.
    YGNodeRef cappedYoga = yogaNodeOf(document.yoga(), capped);
    ASSERT_NE(cappedYoga, nullptr);
    EXPECT_FALSE(YGNodeHasMeasureFunc(cappedYoga));
    expectChildrenMirrored(cappedYoga, capped);
    const size_t count = YGNodeGetChildCount(cappedYoga);
    ASSERT_EQ(count, 1u + 2u * (levels - (CAPPED_DEPTH - 2)));

    // One line of text after another, the empty divs between them, filling
    // the capped div exactly.
    const Box first = boxOf(YGNodeGetChild(cappedYoga, 0));
    ASSERT_GT(first.height, 0);
    float bottom = 0;
    for (size_t i = 0; i < count; ++i) {
        YGNodeRef child = YGNodeGetChild(cappedYoga, i);
        const Box box = boxOf(child);
        const bool text = i % 2 == 0;
        ASSERT_EQ(static_cast<const DOMNode*>(YGNodeGetContext(child))->type,
                  text ? TAG_TEXT : TAG_DIV);
        // Far down the float spacing of the sums grows: about 0.01 at 1e5.
        ASSERT_NEAR(box.top, bottom, 0.05f) << "child " << i;
        ASSERT_NEAR(box.height, text ? first.height : 0, 1e-4f) << "child " << i;
        ASSERT_EQ(box.left, 0) << "child " << i;
        bottom = box.top + box.height;
    }
    EXPECT_NEAR(YGNodeLayoutGetHeight(cappedYoga), bottom, 0.05f);

    // Up the chain each div is its text's line taller than the one it holds.
    const DOMNode* level = capped;
    YGNodeRef levelYoga = cappedYoga;
    for (int up = 0; up < 3; ++up) {
        const DOMNode* parent = level->parent;
        YGNodeRef parentYoga = YGNodeGetParent(levelYoga);
        ASSERT_EQ(YGNodeGetContext(parentYoga), parent);
        EXPECT_NEAR(YGNodeLayoutGetTop(levelYoga), first.height, 1e-4f);
        EXPECT_NEAR(YGNodeLayoutGetHeight(parentYoga),
                    YGNodeLayoutGetHeight(levelYoga) + first.height, 0.05f);
        level = parent;
        levelYoga = parentYoga;
    }
}

// The content under the cap is laid out as it would be in place: a shallow
// document holding the same element (id "cap", in a parent with id "parent")
// with the same children gives the same boxes and lines.
struct CappedStyle {
    const char* name;
    const char* parentStyle;
    const char* cappedStyle;
};

void PrintTo(const CappedStyle& c, std::ostream* os) {
    *os << c.name;
}

class CappedContent : public ::testing::TestWithParam<CappedStyle> {};

TEST_P(CappedContent, LaysOutAsInPlace) {
    const CappedStyle& style = GetParam();
    const int levels = 600;
    const int cappedIndex = static_cast<int>(CAPPED_DEPTH) - 3;  // html and body above
    const std::string parentTag =
        std::string("<div id=\"parent\" style=\"") + style.parentStyle + "\">";
    const std::string cappedTag =
        std::string("<div id=\"cap\" style=\"") + style.cappedStyle + "\">";
    auto text = [](int i) {
        const std::string number = std::to_string(i);
        std::string line = "t";
        line += number;
        line += " level ";
        line += number;
        return line;
    };

    // Text from the parent down only: the levels above need none here.
    std::string deep = "<html><body>";
    for (int i = 0; i < levels; ++i) {
        deep += i == cappedIndex - 1 ? parentTag : i == cappedIndex ? cappedTag : "<div>";
        if (i >= cappedIndex - 1) deep += text(i);
    }
    deep += repeat("</div>", levels) + "</body></html>";

    // The same element with its content as the cap leaves it: its own text,
    // then each deeper (empty) div followed by that div's text.
    std::string shallow = "<html><body>" + parentTag + text(cappedIndex - 1) + cappedTag;
    shallow += text(cappedIndex);
    for (int i = cappedIndex + 1; i < levels; ++i) shallow += "<div></div>" + text(i);
    shallow += "</div></div></body></html>";

    layouttest::Document deepDocument;
    const DOMNode* deepCap = elementById(deepDocument.parse(deep), "cap");
    deepDocument.layOut();
    layouttest::Document shallowDocument;
    const DOMNode* shallowCap = elementById(shallowDocument.parse(shallow), "cap");
    shallowDocument.layOut();
    ASSERT_NE(deepCap, nullptr);
    ASSERT_NE(shallowCap, nullptr);

    YGNodeRef deepYoga = yogaNodeOf(deepDocument.yoga(), deepCap);
    YGNodeRef shallowYoga = yogaNodeOf(shallowDocument.yoga(), shallowCap);
    ASSERT_NE(deepYoga, nullptr);
    ASSERT_NE(shallowYoga, nullptr);
    expectChildrenMirrored(deepYoga, deepCap);
    EXPECT_TRUE(near(boxOf(deepYoga), boxOf(shallowYoga)))
        << boxOf(deepYoga) << " in place " << boxOf(shallowYoga);
    ASSERT_EQ(YGNodeGetChildCount(deepYoga), YGNodeGetChildCount(shallowYoga));
    for (size_t i = 0; i < YGNodeGetChildCount(deepYoga); ++i) {
        YGNodeRef a = YGNodeGetChild(deepYoga, i);
        YGNodeRef b = YGNodeGetChild(shallowYoga, i);
        EXPECT_TRUE(near(boxOf(a), boxOf(b)))
            << "child " << i << ": " << boxOf(a) << " in place " << boxOf(b);
        const auto* domA = static_cast<const DOMNode*>(YGNodeGetContext(a));
        const auto* domB = static_cast<const DOMNode*>(YGNodeGetContext(b));
        ASSERT_EQ(domA->lines.size(), domB->lines.size()) << "child " << i;
        for (size_t k = 0; k < domA->lines.size(); ++k) {
            EXPECT_EQ(domA->lines[k].text, domB->lines[k].text) << "child " << i;
            EXPECT_NEAR(domA->lines[k].end, domB->lines[k].end, 1e-3f) << "child " << i;
            EXPECT_EQ(domA->lines[k].align, domB->lines[k].align) << "child " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Styles, CappedContent,
    ::testing::Values(CappedStyle{"Plain", "", ""},
                      CappedStyle{"Padded", "", "padding:2mm 3mm 4mm 5mm; font-size: 2mm"},
                      CappedStyle{
                          "WrappedRowWithGaps", "",
                          "display:flex; flex-wrap:wrap; gap:1mm; justify-content:space-between"},
                      CappedStyle{"TallAndCentred", "",
                                  "height:300mm; justify-content:center; align-items:flex-end"},
                      CappedStyle{"CentredByItsParent", "align-items:center", "text-align:right"},
                      CappedStyle{"GrowingInARow", "display:flex", "flex-grow:1; padding-left:3mm"},
                      CappedStyle{"HalfWidthWithMargins", "", "width:50%; margin:2mm"},
                      CappedStyle{"LeftOut", "display:none", ""}),
    [](const ::testing::TestParamInfo<CappedStyle>& info) { return std::string(info.param.name); });

}  // namespace
