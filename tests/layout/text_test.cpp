#include "layout/text.h"

#include <ft2build.h>
#include FT_ADVANCES_H
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "layout/css_property_ids.h"
#include "layout/glyph_run.h"
#include "layout/layout_result.h"
#include "layout/text_pass.h"
#include "layout_fixture.h"
#include "support/child_log.h"
#include "support/temp_dir.h"

using layouttest::Document;
using testsupport::logOfChild;
using testsupport::TempDir;

namespace {

constexpr float SIZE = 4;  // font size of most cases
constexpr float UNIT = SIZE / layouttest::WQY_UPEM;
constexpr float IDEOGRAPH = layouttest::WQY_IDEOGRAPH * UNIT;  // 4
constexpr float LATIN_A = layouttest::WQY_LATIN_A * UNIT;
constexpr float SPACE = layouttest::WQY_SPACE * UNIT;
constexpr float ASCENT = layouttest::WQY_ASCENDER * UNIT;
constexpr float FONT_HEIGHT = (layouttest::WQY_ASCENDER - layouttest::WQY_DESCENDER) * UNIT;
const float UNDEFINED = std::nanf("");

// The characters of the text, without its newlines and the bytes that are no
// character.
std::string charactersOf(const std::string& text) {
    std::string out;
    for (size_t pos = 0; pos < text.size();) {
        char32_t codePoint = 0;
        const size_t length = utf8Decode(text.data(), text.size(), pos, &codePoint);
        if (length == 0) {
            ++pos;
            continue;
        }
        if (codePoint != U'\n') out.append(text, pos, length);
        pos += length;
    }
    return out;
}

// The line's clusters follow each other inside the line, each with its
// place among the glyphs; the characters between them have one glyph each.
void expectConsistentClusters(const TextLine& line) {
    size_t nextChar = 0;
    size_t nextGlyph = 0;
    for (const TextCluster& c : line.clusters) {
        EXPECT_FALSE(c.charCount == 1 && c.glyphCount == 1) << line.text;
        EXPECT_GE(c.firstChar, nextChar) << line.text;
        EXPECT_EQ(c.firstGlyph, nextGlyph + (c.firstChar - nextChar)) << line.text;
        EXPECT_GT(c.charCount, 0U) << line.text;
        // Glyph k of a cluster of as many glyphs as characters stands at
        // character k; any other cluster is drawn from its first character.
        for (size_t i = c.firstChar;
             c.glyphCount != c.charCount && i + 1 < c.firstChar + c.charCount; ++i) {
            EXPECT_EQ(line.advances.at(i), 0) << "inside a cluster of " << line.text;
        }
        nextChar = c.firstChar + c.charCount;
        nextGlyph = c.firstGlyph + c.glyphCount;
    }
    EXPECT_LE(nextChar, line.advances.size()) << line.text;
    EXPECT_EQ(line.glyphIds.size(), nextGlyph + (line.advances.size() - nextChar)) << line.text;
}

// What must hold after every measuring: every character but the newlines is
// on a line, in order, with one advance each and the glyphs of its cluster,
// and the widths are the running maximum of the line ends.
void expectConsistentLines(const DOMNode* node) {
    std::string joined;
    float widest = 0;
    for (const TextLine& line : node->lines) {
        joined += line.text;
        const size_t chars = utf8Length(line.text.c_str());
        EXPECT_EQ(line.advances.size(), chars) << line.text;
        expectConsistentClusters(line);
        float x = 0;
        for (float advance : line.advances) x += advance;
        if (!line.advances.empty()) {
            widest = std::max(widest, x);
            EXPECT_FLOAT_EQ(line.width, widest) << line.text;
        }
        EXPECT_EQ(line.font != nullptr, true);
    }
    EXPECT_EQ(joined, charactersOf(node->text == nullptr ? "" : node->text));
}

// Measures a text node directly, as Yoga does, through a flexbox node whose
// context is the text node.
YGSize measure(DOMNode* text, float width, YGMeasureMode mode) {
    YGNodeRef yoga = YGNodeNew();
    YGNodeSetContext(yoga, text);
    const YGSize size = measureText(yoga, width, mode, UNDEFINED, YGMeasureModeUndefined);
    YGNodeFree(yoga);
    return size;
}

struct LineExpectation {
    std::string text;
    float top;
    // Once the last line is aligned in a box as wide as the width it was
    // measured at (as wide as the text, without a width).
    float offsetX = 0;
};

struct MeasureCase {
    const char* name;
    std::string text;
    std::vector<Document::Declaration> styles;  // on the text's parent
    float width;
    YGMeasureMode mode;
    float expectedWidth;
    float expectedHeight;
    std::vector<LineExpectation> lines;
};

class MeasureTable : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(MeasureTable, LinesAndSize) {
    const MeasureCase& c = GetParam();
    Document doc;
    ASSERT_NE(doc.fonts(), nullptr);
    DOMNode* body = doc.element(doc.root(), TAG_BODY, {{"font-size", CSS_FONT_SIZE, {"4", "mm"}}});
    DOMNode* div = doc.element(body, TAG_DIV, c.styles);
    DOMNode* text = doc.text(div, c.text);
    const YGSize size = measure(text, c.width, c.mode);
    EXPECT_FLOAT_EQ(size.width, c.expectedWidth);
    EXPECT_FLOAT_EQ(size.height, c.expectedHeight);
    ASSERT_EQ(text->lines.size(), c.lines.size());
    // Measuring aligns nothing: the box's final width is not known yet.
    for (const TextLine& line : text->lines) EXPECT_FLOAT_EQ(line.offsetX, 0) << line.text;
    if (!text->lines.empty()) {
        alignLastLine(text->lines.back(), c.mode == YGMeasureModeUndefined ? size.width : c.width);
    }
    for (size_t i = 0; i < c.lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        const TextLine& line = text->lines[i];
        EXPECT_EQ(line.text, c.lines[i].text);
        EXPECT_FLOAT_EQ(line.top, c.lines[i].top);
        EXPECT_FLOAT_EQ(line.offsetX, c.lines[i].offsetX);
        EXPECT_FLOAT_EQ(line.fontHeight, line.text.empty() ? 0 : FONT_HEIGHT);
        EXPECT_FLOAT_EQ(line.ascent, line.text.empty() ? 0 : ASCENT);
    }
    expectConsistentLines(text);
}

const float L = FONT_HEIGHT;  // line advance at factor 1

INSTANTIATE_TEST_SUITE_P(
    Text, MeasureTable,
    ::testing::Values(MeasureCase{"Empty", "", {}, 100, YGMeasureModeAtMost, 0, 0, {}},
                      MeasureCase{"NewlinesMakeLinesEvenEmptyOnes",
                                  "a\n\na",
                                  {},
                                  100,
                                  YGMeasureModeAtMost,
                                  LATIN_A,
                                  3 * L,
                                  {{"a", 0}, {"", L}, {"a", 2 * L}}},
                      MeasureCase{"TrailingNewlineStoresNoEmptyLine",
                                  "中文\n",
                                  {},
                                  100,
                                  YGMeasureModeAtMost,
                                  2 * IDEOGRAPH,
                                  L,
                                  {{"中文", 0}}},
                      MeasureCase{"WrapsWhenTheNextCharacterPassesTheWidth",
                                  "中文中文中",
                                  {},
                                  10,
                                  YGMeasureModeAtMost,
                                  2 * IDEOGRAPH,
                                  3 * L,
                                  {{"中文", 0}, {"中文", L}, {"中", 2 * L}}},
                      MeasureCase{"ACharacterEndingExactlyAtTheWidthStays",
                                  "中文",
                                  {},
                                  8,
                                  YGMeasureModeExactly,
                                  8,
                                  L,
                                  {{"中文", 0}}},
                      MeasureCase{"OverWideFirstCharacterFollowsAnEmptyLine",
                                  "中",
                                  {},
                                  3,
                                  YGMeasureModeAtMost,
                                  IDEOGRAPH,
                                  2 * L,
                                  {{"", 0}, {"中", L}}},
                      MeasureCase{"OverWideCharacterAfterANewline",
                                  "a\n中",
                                  {},
                                  3,
                                  YGMeasureModeAtMost,
                                  IDEOGRAPH,
                                  3 * L,
                                  {{"a", 0}, {"", L}, {"中", 2 * L}}},
                      MeasureCase{"BytesThatAreNoCharacterAreLeftOut",
                                  "中\xff文中文",
                                  {},
                                  10,
                                  YGMeasureModeAtMost,
                                  2 * IDEOGRAPH,
                                  2 * L,
                                  {{"中文", 0}, {"中文", L}}},
                      MeasureCase{"UndefinedWidthNeverWraps",
                                  "中文中文中",
                                  {},
                                  UNDEFINED,
                                  YGMeasureModeUndefined,
                                  5 * IDEOGRAPH,
                                  L,
                                  {{"中文中文中", 0}}},
                      MeasureCase{"LineHeightFactorOneLine",
                                  "中",
                                  {{"line-height", CSS_LINE_HEIGHT, {"1.5", ""}}},
                                  100,
                                  YGMeasureModeAtMost,
                                  IDEOGRAPH,
                                  1.5F * L,
                                  {{"中", 0}}},
                      MeasureCase{"LineHeightFactorTwoLinesTakesTheLeadingOnce",
                                  "中\n中",
                                  {{"line-height", CSS_LINE_HEIGHT, {"1.5", ""}}},
                                  100,
                                  YGMeasureModeAtMost,
                                  IDEOGRAPH,
                                  L + 1.5F * L,
                                  {{"中", 0}, {"中", 1.5F * L}}},
                      MeasureCase{"LineHeightFactorThreeLines",
                                  "中\n中\n中",
                                  {{"line-height", CSS_LINE_HEIGHT, {"1.5", ""}}},
                                  100,
                                  YGMeasureModeAtMost,
                                  IDEOGRAPH,
                                  L + 2 * 1.5F * L,
                                  {{"中", 0}, {"中", 1.5F * L}, {"中", 3 * L}}},
                      MeasureCase{"LineHeightBelowOneIsNotCorrected",
                                  "中\n中",
                                  {{"line-height", CSS_LINE_HEIGHT, {"0.5", ""}}},
                                  100,
                                  YGMeasureModeAtMost,
                                  IDEOGRAPH,
                                  L,
                                  {{"中", 0}, {"中", 0.5F * L}}},
                      MeasureCase{"LineHeightKeywordIsSingleSpacing",
                                  "中\n中",
                                  {{"line-height", CSS_LINE_HEIGHT, {"normal", ""}}},
                                  100,
                                  YGMeasureModeAtMost,
                                  IDEOGRAPH,
                                  2 * L,
                                  {{"中", 0}, {"中", L}}},
                      MeasureCase{"RightAlignsOnlyTheLastLine",
                                  "中文中",
                                  {{"text-align", CSS_TEXT_ALIGN, {"right", ""}}},
                                  10,
                                  YGMeasureModeExactly,
                                  8,
                                  2 * L,
                                  {{"中文", 0, 0}, {"中", L, 10 - IDEOGRAPH}}},
                      MeasureCase{"RightAlignsASingleLine",
                                  "中中",
                                  {{"text-align", CSS_TEXT_ALIGN, {"right", ""}}},
                                  30,
                                  YGMeasureModeExactly,
                                  8,
                                  L,
                                  {{"中中", 0, 22}}},
                      MeasureCase{"CentresTheLastLine",
                                  "中中",
                                  {{"text-align", CSS_TEXT_ALIGN, {"center", ""}}},
                                  30,
                                  YGMeasureModeAtMost,
                                  8,
                                  L,
                                  {{"中中", 0, 11}}},
                      MeasureCase{"WithoutAWidthTheLineFillsItsBox",
                                  "中中",
                                  {{"text-align", CSS_TEXT_ALIGN, {"right", ""}}},
                                  UNDEFINED,
                                  YGMeasureModeUndefined,
                                  8,
                                  L,
                                  {{"中中", 0, 0}}}),
    [](const ::testing::TestParamInfo<MeasureCase>& info) { return info.param.name; });

// A text node in a div with the given declarations, measured at an available width.
struct Measured {
    Document doc;
    DOMNode* text = nullptr;
    YGSize size{};
    Measured(const std::string& content, std::vector<Document::Declaration> styles, float width,
             YGMeasureMode mode = YGMeasureModeAtMost) {
        DOMNode* div = doc.element(doc.root(), TAG_DIV, styles);
        text = doc.text(div, content);
        size = measure(text, width, mode);
        expectConsistentLines(text);
    }
};

TEST(MeasureText, JustifySpreadsTheRoomOverTheSpacesOfTheLastLine) {
    Measured m(
        "中文中文 中 中",
        {{"font-size", CSS_FONT_SIZE, {"4", ""}}, {"text-align", CSS_TEXT_ALIGN, {"justify", ""}}},
        20, YGMeasureModeExactly);
    ASSERT_EQ(m.text->lines.size(), 2U);
    // The block is as wide as its text: justifying takes no room of its own.
    EXPECT_FLOAT_EQ(m.size.width, 4 * IDEOGRAPH + SPACE);
    alignLastLine(m.text->lines.back(), 20);
    const TextLine& first = m.text->lines[0];
    EXPECT_EQ(first.text, "中文中文 ");  // earlier lines are never justified
    EXPECT_FLOAT_EQ(first.advances[4], SPACE);
    const TextLine& last = m.text->lines[1];
    EXPECT_EQ(last.text, "中 中");
    const float room = 20 - (2 * IDEOGRAPH + SPACE);
    EXPECT_FLOAT_EQ(last.advances[1], SPACE + room);  // a single space takes it all
    EXPECT_FLOAT_EQ(last.offsetX, 0);
    // The justified line reaches the box's width.
    EXPECT_FLOAT_EQ(last.width, 20);
}

// The flexbox engine may measure a text at one width (a row's) and then give
// its box the width of the text without measuring again: the last line is
// aligned in the width its box is given, whatever width it was measured at.
TEST(MeasureText, TheLastLineIsAlignedInTheWidthItsBoxIsGiven) {
    const float natural = 2 * IDEOGRAPH + SPACE;
    const struct {
        const char* align;
        float offset;      // in a box 20 wide
        float spaceAdded;  // to the advance of the space, in a box 20 wide
    } cases[] = {
        {"right", 20 - natural, 0},
        {"center", (20 - natural) / 2, 0},
        {"justify", 0, 20 - natural},
        {"left", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        const std::vector<Document::Declaration> styles = {
            {"font-size", CSS_FONT_SIZE, {"4", ""}}, {"text-align", CSS_TEXT_ALIGN, {c.align, ""}}};
        // Measured in a row 100 wide: the box becomes as wide as the text,
        // and the line fills it, whatever its alignment.
        Measured inRow("中 中", styles, 100);
        EXPECT_FLOAT_EQ(inRow.size.width, natural);
        TextLine& line = inRow.text->lines.back();
        const std::vector<float> advances = line.advances;
        alignLastLine(line, inRow.size.width);
        EXPECT_FLOAT_EQ(line.offsetX, 0);
        EXPECT_EQ(line.advances, advances);
        // The same measuring, its box then given 20.
        Measured inBox("中 中", styles, 100);
        TextLine& placed = inBox.text->lines.back();
        alignLastLine(placed, 20);
        EXPECT_FLOAT_EQ(placed.offsetX, c.offset);
        EXPECT_FLOAT_EQ(placed.advances[1], SPACE + c.spaceAdded);
        EXPECT_FLOAT_EQ(placed.width, c.spaceAdded > 0 ? 20 : natural);
    }
}

TEST(MeasureText, JustifyLeavesAFullOrSpacelessLineAlone) {
    for (const char* content : {"中文", "中 a"}) {
        SCOPED_TRACE(content);
        // "中文" has no space; "中 a" is exactly the available width.
        const float width = std::string(content) == "中文" ? 20 : IDEOGRAPH + SPACE + LATIN_A;
        Measured m(content,
                   {{"font-size", CSS_FONT_SIZE, {"4", ""}},
                    {"text-align", CSS_TEXT_ALIGN, {"justify", ""}}},
                   width, YGMeasureModeExactly);
        ASSERT_EQ(m.text->lines.size(), 1U);
        alignLastLine(m.text->lines[0], width);
        float sum = 0;
        for (float advance : m.text->lines[0].advances) sum += advance;
        EXPECT_FLOAT_EQ(sum, m.text->lines[0].width);
    }
}

TEST(MeasureText, LetterSpacingIsAddedToEveryCharacter) {
    Measured m("aaa",
               {{"font-size", CSS_FONT_SIZE, {"4", ""}},
                {"letter-spacing", CSS_LETTER_SPACING, {"1", "mm"}}},
               100);
    ASSERT_EQ(m.text->lines.size(), 1U);
    EXPECT_FLOAT_EQ(m.size.width, 3 * LATIN_A + 3);
    for (float advance : m.text->lines[0].advances) EXPECT_FLOAT_EQ(advance, LATIN_A + 1);
}

TEST(MeasureText, WidthIsTheRunningMaximumOverTheLines) {
    Measured m("中中中中\n中", {{"font-size", CSS_FONT_SIZE, {"4", ""}}}, 100);
    ASSERT_EQ(m.text->lines.size(), 2U);
    EXPECT_FLOAT_EQ(m.text->lines[0].width, 4 * IDEOGRAPH);
    EXPECT_FLOAT_EQ(m.text->lines[1].width, 4 * IDEOGRAPH);
    EXPECT_FLOAT_EQ(m.size.width, 4 * IDEOGRAPH);
}

TEST(MeasureText, RecordsTheGlyphsItPlaces) {
    Measured m("中文", {{"font-size", CSS_FONT_SIZE, {"4", ""}}}, 100);
    FontRecord* font = m.doc.fonts();
    const int zhong = static_cast<int>(FT_Get_Char_Index(font->face, U'中'));
    const int wen = static_cast<int>(FT_Get_Char_Index(font->face, U'文'));
    ASSERT_NE(zhong, 0);
    EXPECT_EQ(m.text->lines[0].glyphIds, (std::vector<int>{zhong, wen}));
    EXPECT_EQ(font->usedGlyphs, (std::set<int>{zhong, wen}));
    EXPECT_EQ(m.text->lines[0].font, font);
}

TEST(MeasureText, MeasuresAtTheExactFractionalSizeWithoutHinting) {
    // At 3.5 units a whole-pixel, hinted measure would make "a" 2 units wide and
    // the font 6 high; the design gives 552/1024 and 1290/1024 of the size.
    Measured m("a", {{"font-size", CSS_FONT_SIZE, {"3.5", "mm"}}}, 100);
    ASSERT_EQ(m.text->lines.size(), 1U);
    const float unit = 3.5F / layouttest::WQY_UPEM;
    EXPECT_FLOAT_EQ(m.text->lines[0].advances[0], layouttest::WQY_LATIN_A * unit);
    EXPECT_FLOAT_EQ(m.text->lines[0].ascent, layouttest::WQY_ASCENDER * unit);
    EXPECT_FLOAT_EQ(m.text->lines[0].fontHeight,
                    (layouttest::WQY_ASCENDER - layouttest::WQY_DESCENDER) * unit);
    EXPECT_FLOAT_EQ(m.size.height, m.text->lines[0].fontHeight);
}

TEST(MeasureText, TheNearestDeclarationDecides) {
    Document doc;
    DOMNode* body = doc.element(doc.root(), TAG_BODY, {{"font-size", CSS_FONT_SIZE, {"4", ""}}});
    DOMNode* div = doc.element(body, TAG_DIV, {{"font-size", CSS_FONT_SIZE, {"2", ""}}});
    DOMNode* text = doc.text(div, "中");
    EXPECT_FLOAT_EQ(measure(text, 100, YGMeasureModeAtMost).width, 2);
}

TEST(MeasureText, MissingFontSizeMeansThree) {
    Measured m("中", {}, 100);
    EXPECT_FLOAT_EQ(m.size.width, 3);
}

TEST(MeasureText, UnknownFamilyFallsBackToTheHead) {
    Measured m("中", {{"font-family", CSS_FONT_FAMILY, {"No Such Family", ""}}}, 100);
    ASSERT_EQ(m.text->lines.size(), 1U);
    EXPECT_EQ(m.text->lines[0].font, m.doc.fonts());
}

TEST(MeasureText, ASecondMeasureReplacesTheLines) {
    Measured m("中文中文", {{"font-size", CSS_FONT_SIZE, {"4", ""}}}, 10);
    ASSERT_EQ(m.text->lines.size(), 2U);
    measure(m.text, UNDEFINED, YGMeasureModeUndefined);
    ASSERT_EQ(m.text->lines.size(), 1U);
    EXPECT_EQ(m.text->lines[0].text, "中文中文");
}

// DejaVu Sans shapes "fi" into one ligature glyph and "q" with a combining
// acute into a base and a mark glyph; "e" with the acute becomes "é".
class ShapingCases : public ::testing::Test {
  protected:
    Measured shaped(const std::string& content, float width = 100,
                    YGMeasureMode mode = YGMeasureModeAtMost) {
        return Measured(content,
                        {{"font-family", CSS_FONT_FAMILY, {layouttest::DEJAVU.c_str(), ""}},
                         {"font-size", CSS_FONT_SIZE, {"4", ""}}},
                        width, mode);
    }
    static int glyphOf(const FontRecord* font, char32_t c) {
        return static_cast<int>(FT_Get_Char_Index(font->face, c));
    }
    static float designAdvance(const FontRecord* font, int glyph) {
        FT_Fixed advance = 0;
        FT_Get_Advance(font->face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE, &advance);
        return static_cast<float>(advance) * 4 / static_cast<float>(font->face->units_per_EM);
    }
};

TEST_F(ShapingCases, ALigatureIsOneGlyphForItsCharacters) {
    Measured m = shaped("fish");
    ASSERT_EQ(m.text->lines.size(), 1U);
    const TextLine& line = m.text->lines[0];
    EXPECT_EQ(line.font->name, layouttest::DEJAVU);
    EXPECT_EQ(line.text, "fish");
    ASSERT_EQ(line.glyphIds.size(), 3U);
    const int fi = line.glyphIds[0];
    EXPECT_NE(fi, glyphOf(line.font, U'f'));  // the ligature, not the letter
    EXPECT_EQ(line.glyphIds[1], glyphOf(line.font, U's'));
    EXPECT_EQ(line.clusters, (std::vector<TextCluster>{{0, 2, 0, 1}}));
    // "f" stands where the ligature is drawn; its advance comes after "i".
    EXPECT_FLOAT_EQ(line.advances[0], 0);
    EXPECT_FLOAT_EQ(line.advances[1], designAdvance(line.font, fi));
    EXPECT_FLOAT_EQ(line.advances[3], designAdvance(line.font, glyphOf(line.font, U'h')));
    EXPECT_EQ(singleGlyphOf(line, 0), -1);
    EXPECT_EQ(singleGlyphOf(line, 2), 1);
    EXPECT_EQ(line.font->usedGlyphs.count(fi), 1U);
}

// A width that would end the line inside a cluster moves the whole cluster to
// the next line.
TEST_F(ShapingCases, AClusterWrapsAsAWhole) {
    struct Case {
        const char* text;
        const char* before;   // the characters before the cluster
        const char* cluster;  // its characters
    };
    for (const Case& c :
         {Case{"xfi", "x", "fi"}, Case{"office", "o", "ffi"}, Case{"xe\u0301", "x", "e\u0301"}}) {
        SCOPED_TRACE(c.text);
        Measured probe = shaped(c.text);
        const TextLine& whole = probe.text->lines[0];
        ASSERT_EQ(whole.clusters.size(), 1U);
        const size_t first = whole.clusters[0].firstChar;
        const size_t last = first + whole.clusters[0].charCount - 1;
        float before = 0;
        for (size_t i = 0; i < first; ++i) before += whole.advances[i];
        // Room up to the middle of the cluster's glyph.
        Measured m = shaped(c.text, before + whole.advances[last] * 0.5F);
        ASSERT_GE(m.text->lines.size(), 2U);
        EXPECT_EQ(m.text->lines[0].text, c.before);
        EXPECT_EQ(m.text->lines[1].text.rfind(c.cluster, 0), 0U) << m.text->lines[1].text;
        EXPECT_EQ(m.text->lines[1].clusters.size(), 1U);
        EXPECT_EQ(m.text->lines[1].clusters[0].firstChar, 0U);
        EXPECT_TRUE(m.text->lines[0].clusters.empty());
    }
}

TEST_F(ShapingCases, CombiningAccentsKeepEveryCharacter) {
    Measured composed = shaped("e\u0301x");
    const TextLine& line = composed.text->lines[0];
    EXPECT_EQ(line.text, "e\u0301x");
    EXPECT_EQ(line.glyphIds,
              (std::vector<int>{glyphOf(line.font, U'é'), glyphOf(line.font, U'x')}));
    EXPECT_EQ(line.clusters, (std::vector<TextCluster>{{0, 2, 0, 1}}));
    // Drawn and advanced as the precomposed letter.
    Measured precomposed = shaped("éx");
    EXPECT_EQ(precomposed.text->lines[0].glyphIds, line.glyphIds);
    EXPECT_FLOAT_EQ(line.advances[0], 0);
    EXPECT_FLOAT_EQ(line.advances[1], precomposed.text->lines[0].advances[0]);

    // No precomposed glyph: a base and a mark glyph, both drawn for the pair.
    Measured marked = shaped("q\u0301x");
    const TextLine& other = marked.text->lines[0];
    EXPECT_EQ(other.text, "q\u0301x");
    EXPECT_EQ(other.glyphIds,
              (std::vector<int>{glyphOf(other.font, U'q'), glyphOf(other.font, U'\u0301'),
                                glyphOf(other.font, U'x')}));
    EXPECT_EQ(other.clusters, (std::vector<TextCluster>{{0, 2, 0, 2}}));
    // Each glyph at its character: the mark where the base ends.
    EXPECT_FLOAT_EQ(other.advances[0], designAdvance(other.font, other.glyphIds[0]));
    EXPECT_FLOAT_EQ(other.advances[1], 0);
    EXPECT_EQ(singleGlyphOf(other, 2), 2);
}

// Marks after one letter are shaped thirty at a time: every character stays,
// and no cluster holds more than the letter and thirty marks.
TEST_F(ShapingCases, ALongRunOfMarksIsShapedInPieces) {
    std::string text = "q";
    for (int i = 0; i < 75; ++i) text += "\u0301";
    text += "x";
    Measured m = shaped(text, 10000);
    ASSERT_EQ(m.text->lines.size(), 1U);
    const TextLine& line = m.text->lines[0];
    EXPECT_EQ(line.text, text);
    ASSERT_EQ(line.advances.size(), 77U);
    size_t longest = 0;
    for (const TextCluster& c : line.clusters) longest = std::max<size_t>(longest, c.charCount);
    EXPECT_EQ(longest, 31U);
    EXPECT_EQ(singleGlyphOf(line, 76), static_cast<long>(line.glyphIds.size()) - 1);
}

TEST_F(ShapingCases, LetterSpacingOfAClusterComesAfterIt) {
    Measured m("e\u0301x",
               {{"font-family", CSS_FONT_FAMILY, {layouttest::DEJAVU.c_str(), ""}},
                {"font-size", CSS_FONT_SIZE, {"4", ""}},
                {"letter-spacing", CSS_LETTER_SPACING, {"1", "mm"}}},
               100);
    Measured unspaced = shaped("e\u0301x");
    const TextLine& line = m.text->lines[0];
    EXPECT_FLOAT_EQ(line.advances[0], 0);
    EXPECT_FLOAT_EQ(line.advances[1], unspaced.text->lines[0].advances[1] + 2);
}

TEST_F(ShapingCases, JustifyPutsTheRoomOfASpaceWithMarksAfterItsCluster) {
    // A combining mark after a space joins the space's cluster.
    Measured plain = shaped("a \u0301b");
    Measured m("a \u0301b",
               {{"font-family", CSS_FONT_FAMILY, {layouttest::DEJAVU.c_str(), ""}},
                {"font-size", CSS_FONT_SIZE, {"4", ""}},
                {"text-align", CSS_TEXT_ALIGN, {"justify", ""}}},
               30, YGMeasureModeExactly);
    alignLastLine(m.text->lines[0], 30);
    const TextLine& line = m.text->lines[0];
    ASSERT_EQ(line.clusters, (std::vector<TextCluster>{{1, 2, 1, 2}}));
    const std::vector<float>& natural = plain.text->lines[0].advances;
    float room = 30;
    for (float advance : natural) room -= advance;
    EXPECT_FLOAT_EQ(line.advances[1], natural[1]);
    EXPECT_FLOAT_EQ(line.advances[2], natural[2] + room);
    EXPECT_FLOAT_EQ(line.width, 30);
}

TEST_F(ShapingCases, RightToLeftTextPairsGlyphsWithTheirCharacters) {
    for (YGDirection direction : {YGDirectionLTR, YGDirectionRTL}) {
        SCOPED_TRACE(direction == YGDirectionRTL ? "rtl" : "ltr");
        Document doc;
        DOMNode* html = doc.element(doc.root(), TAG_HTML,
                                    {{"font-family", CSS_FONT_FAMILY, {"DejaVu Sans", ""}},
                                     {"font-size", CSS_FONT_SIZE, {"4", ""}}});
        DOMNode* text = doc.text(html, "שלום");
        doc.layOut(210, 297, direction);
        ASSERT_EQ(text->lines.size(), 1U);
        const TextLine& line = text->lines[0];
        EXPECT_EQ(line.text, "שלום");
        EXPECT_EQ(line.glyphIds,
                  (std::vector<int>{glyphOf(line.font, U'ש'), glyphOf(line.font, U'ל'),
                                    glyphOf(line.font, U'ו'), glyphOf(line.font, U'ם')}));
        EXPECT_FLOAT_EQ(line.advances[0], designAdvance(line.font, line.glyphIds[0]));
        EXPECT_FLOAT_EQ(line.advances[3], designAdvance(line.font, line.glyphIds[3]));
    }
}

TEST_F(ShapingCases, MixedTextKeepsEveryCharacterAcrossWraps) {
    Measured m = shaped("office fi\u0301sh e\u0301\u0302 中文 ffi\nשלום fin", 12);
    EXPECT_GT(m.text->lines.size(), 3U);
}

// The flexbox engine measures a node several times; the text is shaped once
// and each call breaks lines from the kept run. Whatever the order of the
// calls, a call gives what a first call with its arguments gives.
TEST(MeasureText, RepeatedMeasuresGiveWhatAFirstMeasureGives) {
    const std::string content = "中文 text 中文中文 more text\n第二行 line two";
    const std::vector<Document::Declaration> styles = {
        {"font-size", CSS_FONT_SIZE, {"4", ""}}, {"text-align", CSS_TEXT_ALIGN, {"right", ""}}};
    struct Call {
        float width;
        YGMeasureMode mode;
    };
    const std::vector<Call> calls = {{30, YGMeasureModeAtMost}, {30, YGMeasureModeExactly},
                                     {17, YGMeasureModeAtMost}, {UNDEFINED, YGMeasureModeUndefined},
                                     {30, YGMeasureModeAtMost}, {30, YGMeasureModeAtMost}};
    Document doc;
    DOMNode* text = doc.text(doc.element(doc.root(), TAG_DIV, styles), content);
    for (const Call& call : calls) {
        SCOPED_TRACE(std::to_string(call.width) + " mode " + std::to_string(call.mode));
        const YGSize size = measure(text, call.width, call.mode);
        Measured fresh(content, styles, call.width, call.mode);
        EXPECT_EQ(size.width, fresh.size.width);
        EXPECT_EQ(size.height, fresh.size.height);
        ASSERT_EQ(text->lines.size(), fresh.text->lines.size());
        for (size_t i = 0; i < text->lines.size(); ++i) {
            const TextLine& got = text->lines[i];
            const TextLine& want = fresh.text->lines[i];
            EXPECT_EQ(got.text, want.text);
            EXPECT_EQ(got.advances, want.advances);
            EXPECT_EQ(got.glyphIds, want.glyphIds);
            EXPECT_EQ(got.width, want.width);
            EXPECT_EQ(got.offsetX, want.offsetX);
            EXPECT_EQ(got.top, want.top);
        }
    }
}

// What the run was shaped from changes: the next call shapes anew.
TEST(MeasureText, ANewTextOrStyleIsShapedAnew) {
    Document doc;
    DOMNode* div = doc.element(doc.root(), TAG_DIV, {{"font-size", CSS_FONT_SIZE, {"4", ""}}});
    DOMNode* text = doc.text(div, "中文");
    EXPECT_FLOAT_EQ(measure(text, 100, YGMeasureModeAtMost).width, 2 * IDEOGRAPH);

    text->setText("中文中", 9);
    EXPECT_FLOAT_EQ(measure(text, 100, YGMeasureModeAtMost).width, 3 * IDEOGRAPH);
    ASSERT_EQ(text->lines.size(), 1U);
    EXPECT_EQ(text->lines[0].text, "中文中");

    // The same length, other characters, in place.
    std::memcpy(text->text, "aaaaaaaaa", 9);
    EXPECT_FLOAT_EQ(measure(text, 100, YGMeasureModeAtMost).width, 9 * LATIN_A);

    addStyle(div, "letter-spacing", CSS_LETTER_SPACING, {"1", "mm"});
    EXPECT_FLOAT_EQ(measure(text, 100, YGMeasureModeAtMost).width, 9 * (LATIN_A + 1));
    addStyle(div, "font-size", CSS_FONT_SIZE, {"2", ""});
    const float unit = 2 / layouttest::WQY_UPEM;
    EXPECT_FLOAT_EQ(measure(text, 100, YGMeasureModeAtMost).width,
                    9 * (layouttest::WQY_LATIN_A * unit + 1));
}

// A run shaped ahead inside a pass serves that pass alone: measured after
// it, a text changed in place is shaped anew.
TEST(MeasureText, ARunShapedAheadInAPassIsShapedAnewAfterIt) {
    Document doc;
    DOMNode* html = doc.element(doc.root(), TAG_HTML);
    DOMNode* div = doc.element(html, TAG_DIV, {{"font-size", CSS_FONT_SIZE, {"4", ""}}});
    DOMNode* text = doc.text(div, "中文");
    doc.layOut(210, 297, YGDirectionLTR, 1);
    ASSERT_EQ(text->lines.size(), 1U);
    EXPECT_EQ(text->lines[0].text, "中文");

    std::memcpy(text->text, "aaaaaa", 6);
    EXPECT_FLOAT_EQ(measure(text, 100, YGMeasureModeAtMost).width, 6 * LATIN_A);
    ASSERT_EQ(text->lines.size(), 1U);
    EXPECT_EQ(text->lines[0].text, "aaaaaa");
}

// Within a text pass the tree stays as it is: the run shaped at the first
// measuring serves the later ones at any width, and goes with the pass. The
// next pass shapes again and sees what changed in between.
TEST(MeasureText, ATextPassKeepsItsRunsAndTheNextPassShapesAnew) {
    Document doc;
    DOMNode* div = doc.element(doc.root(), TAG_DIV, {{"font-size", CSS_FONT_SIZE, {"4", ""}}});
    DOMNode* text = doc.text(div, "中文");
    LayoutResult& layout = *text->layout;
    {
        const TextPass pass(layout);
        EXPECT_FLOAT_EQ(measure(text, 100, YGMeasureModeAtMost).width, 2 * IDEOGRAPH);
        ASSERT_NE(layout.glyphRuns, nullptr);
        const GlyphRun* kept = layout.glyphRuns->find(text);
        ASSERT_NE(kept, nullptr);
        const YGSize wrapped = measure(text, 5, YGMeasureModeAtMost);
        EXPECT_EQ(layout.glyphRuns->find(text), kept);
        EXPECT_FLOAT_EQ(wrapped.width, IDEOGRAPH);
        ASSERT_EQ(text->lines.size(), 2U);
        EXPECT_EQ(text->lines[1].text, "文");
        EXPECT_FLOAT_EQ(text->lines[1].top, FONT_HEIGHT);
    }
    EXPECT_EQ(layout.glyphRuns, nullptr);

    std::memcpy(text->text, "aaaaaa", 6);
    addStyle(div, "letter-spacing", CSS_LETTER_SPACING, {"1", "mm"});
    addStyle(div, "line-height", CSS_LINE_HEIGHT, {"2", ""});
    {
        const TextPass pass(layout);
        EXPECT_FLOAT_EQ(measure(text, 100, YGMeasureModeAtMost).width, 6 * (LATIN_A + 1));
        measure(text, 3.5F * (LATIN_A + 1), YGMeasureModeAtMost);
        ASSERT_EQ(text->lines.size(), 2U);
        EXPECT_EQ(text->lines[1].text, "aaa");
        EXPECT_FLOAT_EQ(text->lines[1].top, 2 * FONT_HEIGHT);
    }
}

// The flexbox engine asks for one width more than once: asked again, a kept
// run answers from its last measuring, and the node keeps that measuring's
// lines; any other width breaks the lines anew.
TEST(MeasureText, MeasuringAWidthAgainKeepsTheLinesOfThatWidth) {
    Document doc;
    DOMNode* div = doc.element(doc.root(), TAG_DIV, {{"font-size", CSS_FONT_SIZE, {"4", ""}}});
    DOMNode* text = doc.text(div, "中文字");
    const TextPass pass(*text->layout);
    struct Step {
        float width;
        YGMeasureMode mode;
        size_t lines;
    };
    const Step steps[] = {{100, YGMeasureModeAtMost, 1}, {100, YGMeasureModeAtMost, 1},
                          {5, YGMeasureModeAtMost, 3},   {5, YGMeasureModeAtMost, 3},
                          {100, YGMeasureModeAtMost, 1}, {5, YGMeasureModeUndefined, 1},
                          {9, YGMeasureModeExactly, 2},  {9, YGMeasureModeExactly, 2}};
    for (const Step& step : steps) {
        const YGSize size = measure(text, step.width, step.mode);
        SCOPED_TRACE(step.width);
        ASSERT_EQ(text->lines.size(), step.lines);
        EXPECT_FLOAT_EQ(size.height, static_cast<float>(step.lines) * FONT_HEIGHT);
        EXPECT_EQ(text->lines.back().text, step.lines == 1 ? "中文字" : "字");
    }
}

// A pass inside another writes the node's lines from its own runs; the outer
// pass then breaks its lines again instead of answering from its last
// measuring.
TEST(MeasureText, APassInsideAnotherLeavesTheOuterPassMeasuringAnew) {
    Document doc;
    DOMNode* div = doc.element(doc.root(), TAG_DIV, {{"font-size", CSS_FONT_SIZE, {"4", ""}}});
    DOMNode* text = doc.text(div, "中文字");
    const TextPass outer(*text->layout);
    measure(text, 100, YGMeasureModeAtMost);
    ASSERT_EQ(text->lines.size(), 1U);
    {
        const TextPass inner(*text->layout);
        measure(text, 5, YGMeasureModeAtMost);
        ASSERT_EQ(text->lines.size(), 3U);
    }
    const YGSize size = measure(text, 100, YGMeasureModeAtMost);
    ASSERT_EQ(text->lines.size(), 1U);
    EXPECT_EQ(text->lines[0].text, "中文字");
    EXPECT_FLOAT_EQ(size.height, FONT_HEIGHT);
}

// A text in a family that cannot be loaded is shaped in the head font and is
// not kept: each measuring, inside a pass too, tries the family again and
// logs why it fails.
TEST(MeasureText, AFamilyThatCannotBeLoadedIsTriedAtEveryMeasuring) {
    TempDir dir;
    const std::string log = logOfChild(dir, 0, [] {
        Document doc;
        DOMNode* div = doc.element(doc.root(), TAG_DIV,
                                   {{"font-size", CSS_FONT_SIZE, {"4", ""}},
                                    {"font-family", CSS_FONT_FAMILY, {"No Such Family", ""}}});
        DOMNode* text = doc.text(div, "中文");
        const TextPass pass(*text->layout);
        const float first = measure(text, 100, YGMeasureModeAtMost).width;
        const float second = measure(text, 5, YGMeasureModeAtMost).width;
        const bool kept = text->layout->glyphRuns->find(text) != nullptr;
        return first == 2 * IDEOGRAPH && second == IDEOGRAPH && !kept ? 0 : 3;
    });
    const std::string line = "[LOG_ERROR] Font file for 'No Such Family' not found in mapping\n";
    EXPECT_EQ(log, line + line);
}

}  // namespace
