// Texts shaped ahead on one thread or several before the layout lay out
// exactly as texts shaped when they are first measured.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "layout/dom.h"
#include "layout/fonts.h"
#include "layout/text_line.h"
#include "layout_fixture.h"

namespace {

using layouttest::Document;

// Enough text to be shaped on several threads: paragraphs of mixed Chinese
// and Latin, a right-to-left block, a text in a family no text before it
// loads, and a hidden text whose characters appear nowhere else.
std::string documentHtml() {
    std::string html =
        "<html><body style=\"font-size: 4\">"
        "<div style=\"display: none\">龘靐齉</div>"
        "<div style=\"direction: rtl\"><p>שלום עולם text</p></div>"
        "<p style=\"font-family: DejaVu Sans\">DejaVu fi ffl</p>";
    for (int i = 0; i < 800; ++i) {
        html += "<p style=\"line-height: 1.5\">第" + std::to_string(i) +
                "段 mixed 中文 and Latin text, efficient ﬁne cafe\u0301 排版 paragraph with enough "
                "words to "
                "wrap over several lines of the page 文字排版测试。</p>";
    }
    return html + "</body></html>";
}

// A line as laid out, with its font by name (the records go with the document).
struct Line {
    TextLine line;
    std::string font;
};

struct TextLayout {
    std::vector<std::vector<Line>> lines;  // each text node's, in document order
    std::vector<std::set<int>> glyphs;     // each font record's, in chain order
};

TextLayout layOut(unsigned shapingThreads) {
    Document doc;
    doc.parse(documentHtml());
    doc.layOut(210, 297, YGDirectionLTR, shapingThreads);
    TextLayout out;
    std::vector<const DOMNode*> pending{doc.root()};
    while (!pending.empty()) {
        const DOMNode* node = pending.back();
        pending.pop_back();
        if (node->text != nullptr) {
            std::vector<Line>& lines = out.lines.emplace_back();
            for (const TextLine& line : node->lines) {
                lines.push_back({line, line.font == nullptr ? "" : line.font->name});
                lines.back().line.font = nullptr;
            }
        }
        std::vector<const DOMNode*> children;
        for (const DOMNode* c = node->firstChild; c != nullptr; c = c->nextSibling) {
            children.push_back(c);
        }
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    for (const FontRecord* f = doc.fonts(); f != nullptr; f = f->next) {
        out.glyphs.push_back(f->usedGlyphs);
    }
    return out;
}

void expectSameLines(const std::vector<Line>& got, const std::vector<Line>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].line.text, want[i].line.text);
        EXPECT_EQ(got[i].line.advances, want[i].line.advances);
        EXPECT_EQ(got[i].line.glyphIds, want[i].line.glyphIds);
        EXPECT_EQ(got[i].line.clusters, want[i].line.clusters);
        EXPECT_EQ(got[i].line.width, want[i].line.width);
        EXPECT_EQ(got[i].line.end, want[i].line.end);
        EXPECT_EQ(got[i].line.align, want[i].line.align);
        EXPECT_EQ(got[i].line.top, want[i].line.top);
        EXPECT_EQ(got[i].font, want[i].font);
    }
}

TEST(PreshapeTexts, LaysOutAsTextsShapedWhenMeasuredWithOneThreadOrSeveral) {
    const TextLayout measured = layOut(0);
    // The hidden text is never measured, and its glyphs stay out of the subset.
    ASSERT_FALSE(measured.glyphs.empty());
    ASSERT_GT(measured.lines.size(), 800U);
    // The accented letters are clusters of two characters and one glyph.
    size_t clusters = 0;
    for (const std::vector<Line>& lines : measured.lines) {
        for (const Line& line : lines) clusters += line.line.clusters.size();
    }
    EXPECT_GE(clusters, 800U);
    for (const unsigned threads : {1U, 2U, 4U}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const TextLayout shaped = layOut(threads);
        ASSERT_EQ(shaped.lines.size(), measured.lines.size());
        for (size_t i = 0; i < shaped.lines.size(); ++i) {
            SCOPED_TRACE("text " + std::to_string(i));
            expectSameLines(shaped.lines[i], measured.lines[i]);
        }
        EXPECT_EQ(shaped.glyphs, measured.glyphs);
    }
}

// The right-to-left block and the family loaded on the way did lay out.
TEST(PreshapeTexts, RightToLeftTextAndALateFamilyAreMeasured) {
    const TextLayout shaped = layOut(4);
    ASSERT_GE(shaped.glyphs.size(), 2U);  // DejaVu Sans joined the chain
    EXPECT_FALSE(shaped.glyphs[1].empty());
    bool sawHebrew = false;
    for (const std::vector<Line>& lines : shaped.lines) {
        for (const Line& line : lines) {
            sawHebrew = sawHebrew || line.line.text.find("שלום") != std::string::npos;
        }
    }
    EXPECT_TRUE(sawHebrew);
}

}  // namespace
