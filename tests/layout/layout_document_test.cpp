// A small document laid out end to end: styles bound to flexbox nodes, text
// measured and broken into lines, boxes computed. The expected boxes are
// worked out by hand from the CSS and the font's design (WenQuanYi Zen Hei:
// 1024 units per em, ideographs one em, the letters "hopedn" 552 units, the
// space 307; font height (986 + 304) / 1024 of the size).
//
// Elements are columns unless "display: flex" makes them rows; positions are
// relative to the parent and not rounded to any grid.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "layout_fixture.h"

using layouttest::Document;
using layouttest::elementById;
using layouttest::yogaNodeOf;

namespace {

struct Box {
    float left, top, width, height;
    bool operator==(const Box& other) const {
        auto near = [](float a, float b) { return std::abs(a - b) < 0.001f; };
        return near(left, other.left) && near(top, other.top) && near(width, other.width) &&
               near(height, other.height);
    }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "{" << b.left << ", " << b.top << ", " << b.width << ", " << b.height << "}";
}

std::vector<std::string> lineTexts(const DOMNode* text) {
    std::vector<std::string> texts;
    for (const TextLine& line : text->lines) texts.push_back(line.text);
    return texts;
}

const float L4 = (986.0F + 304.0F) / 1024 * 4;  // line advance at size 4
const float H3 = (986.0F + 304.0F) / 1024 * 3;  // one line at size 3

const char* const DOCUMENT = R"(<!DOCTYPE html>
<html><head><title>发票</title><style>
body { padding: 10mm; font-size: 4mm }
#header { display: flex; height: 20mm; margin-bottom: 5mm }
#logo { width: 30mm }
#title { flex-grow: 1; padding: 2mm; font-size: 5mm }
#row { display: flex; margin: 0mm 0mm 5mm 0mm }
#left { width: 40%; padding: 3mm }
#right { flex: 1; margin-left: 4mm }
#p1 { margin-bottom: 2mm }
#footer { text-align: right; font-size: 3mm }
</style></head>
<body>
  <div id="header"><div id="logo"></div><div id="title">电子发票</div></div>
  <div id="row">
    <div id="left">我们的发票由系统自动生成请妥善保管如有疑问请联系客服人员谢谢您的支持与信任</div>
    <div id="right">
      <p id="p1">hope done</p>
      <p id="p2">hope done need bone open pond hope done need bone open pond</p>
    </div>
  </div>
  <div id="footer">共三页</div>
</body></html>)";

TEST(LayoutDocument, BoxesAndLinesFollowTheFlexboxRules) {
    Document doc;
    DOMNode* root = doc.parse(DOCUMENT);
    DOMNode* html = root->firstChild;
    ASSERT_NE(html, nullptr);
    ASSERT_EQ(html->type, TAG_HTML);
    DOMNode* body = html->firstChild;
    while (body != nullptr && body->type != TAG_BODY) body = body->nextSibling;
    ASSERT_NE(body, nullptr);
    DOMNode* header = elementById(root, "header");
    DOMNode* logo = elementById(root, "logo");
    DOMNode* title = elementById(root, "title");
    DOMNode* row = elementById(root, "row");
    DOMNode* left = elementById(root, "left");
    DOMNode* right = elementById(root, "right");
    DOMNode* p1 = elementById(root, "p1");
    DOMNode* p2 = elementById(root, "p2");
    DOMNode* footer = elementById(root, "footer");
    for (DOMNode* node : {header, logo, title, row, left, right, p1, p2, footer}) {
        ASSERT_NE(node, nullptr);
    }
    DOMNode* titleText = title->firstChild;
    DOMNode* leftText = left->firstChild;
    DOMNode* p1Text = p1->firstChild;
    DOMNode* p2Text = p2->firstChild;
    DOMNode* footerText = footer->firstChild;
    for (DOMNode* text : {titleText, leftText, p1Text, p2Text, footerText}) {
        ASSERT_NE(text, nullptr);
        ASSERT_EQ(text->textFlags, TEXT_PLAIN);
    }

    doc.layOut(210, 297);
    auto box = [&](const DOMNode* node) {
        YGNodeRef yoga = yogaNodeOf(doc.yoga(), node);
        EXPECT_NE(yoga, nullptr);
        if (yoga == nullptr) return Box{-1, -1, -1, -1};
        return Box{YGNodeLayoutGetLeft(yoga), YGNodeLayoutGetTop(yoga), YGNodeLayoutGetWidth(yoga),
                   YGNodeLayoutGetHeight(yoga)};
    };

    // The page: the html element is the page size; the body is as tall as its
    // content: 10 + 20 + 5 + 21.117 + 5 + 3.779 + 10 = 74.896.
    EXPECT_EQ(box(html), (Box{0, 0, 210, 297}));
    EXPECT_EQ(box(body), (Box{0, 0, 210, 10 + 20 + 5 + (3 * L4 + 6) + 5 + H3 + 10}));
    // The header row inside the body's padding; the logo keeps its width, the
    // title takes the rest of 190, both stretched to the row's height.
    EXPECT_EQ(box(header), (Box{10, 10, 190, 20}));
    EXPECT_EQ(box(logo), (Box{0, 0, 30, 20}));
    EXPECT_EQ(box(title), (Box{30, 0, 160, 20}));
    // The title's text inside its padding: one line, 5 × 1290 / 1024 = 6.299 high.
    EXPECT_EQ(box(titleText), (Box{2, 2, 156, 5 * 1290.0f / 1024}));
    EXPECT_EQ(lineTexts(titleText), (std::vector<std::string>{"电子发票"}));

    // The second row: 40% of 190 is 76 (70 inside the padding); "flex: 1"
    // takes the rest after the 4 margin: 110. The row is as tall as its
    // taller item, the left one: 3 lines × 5.039 + 6 = 21.117.
    EXPECT_EQ(box(row), (Box{10, 35, 190, 3 * L4 + 6}));
    EXPECT_EQ(box(left), (Box{0, 0, 76, 3 * L4 + 6}));
    EXPECT_EQ(box(right), (Box{80, 0, 110, 3 * L4 + 6}));
    // 17 ideographs of 4 fill 68 of 70; the 18th would pass the edge.
    EXPECT_EQ(box(leftText), (Box{3, 3, 70, 3 * L4}));
    EXPECT_EQ(lineTexts(leftText),
              (std::vector<std::string>{"我们的发票由系统自动生成请妥善保管",
                                        "如有疑问请联系客服人员谢谢您的支持", "与信任"}));
    ASSERT_EQ(leftText->lines.size(), 3U);
    EXPECT_FLOAT_EQ(leftText->lines[2].top, 2 * L4);
    EXPECT_FLOAT_EQ(leftText->lines[0].width, 68);

    // The column on the right: p1 one line (5.039) and its 2 margin, then p2.
    EXPECT_EQ(box(p1), (Box{0, 0, 110, L4}));
    EXPECT_EQ(box(p1Text), (Box{0, 0, 110, L4}));
    EXPECT_EQ(box(p2), (Box{0, L4 + 2, 110, 2 * L4}));
    // 44 letters and 11 spaces reach 108.07; the next "p" would reach 110.22.
    EXPECT_EQ(lineTexts(p2Text),
              (std::vector<std::string>{"hope done need bone open pond hope done need bone open ",
                                        "pond"}));
    ASSERT_EQ(p2Text->lines.size(), 2U);
    const float firstLine = (44 * 552.0F + 11 * 307.0F) / 1024 * 4;
    EXPECT_FLOAT_EQ(p2Text->lines[0].width, firstLine);
    EXPECT_FLOAT_EQ(p2Text->lines[1].width, firstLine);  // the running maximum
    EXPECT_FLOAT_EQ(p2Text->lines[1].top, L4);

    // The footer after the row and its 5 margin, its text right-aligned in 190.
    EXPECT_EQ(box(footer), (Box{10, 35 + 3 * L4 + 6 + 5, 190, H3}));
    ASSERT_EQ(footerText->lines.size(), 1U);
    EXPECT_FLOAT_EQ(box(footerText).width, 190);
    TextLine aligned = footerText->lines[0];
    alignLastLine(aligned, box(footerText).width);
    EXPECT_FLOAT_EQ(aligned.offsetX, 190 - 9);
}

}  // namespace
