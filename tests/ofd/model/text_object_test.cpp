/*
 * Tests the text writing helpers and TextObject::write. encodeDeltas packs advances into the
 * DeltaX string, writeGlyphTransforms emits CGTransform elements from a line's clusters and glyph
 * IDs, and schemaWeight maps a weight onto the schema's values. assignGlyphRun hands a measured
 * TextLine to the object. write() then emits one TextObject element with its attributes, link
 * action, fill colour, transforms and TextCode, or nothing when the line is empty or holds a
 * non-finite number.
 */
#include "ofd/model/text_object.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "base/utf8.h"
#include "layout/fonts.h"
#include "ofd/model/document.h"
#include "ofd/xml/xml_helpers.h"
#include "ofd_test_support.h"

using ofdtest::XmlPart;

namespace {

TEST(EncodeDeltas, CompactFormOfTheAdvances) {
    // Three or more matching values become "g N value". In every case here the last advance stays
    // outside any run, so four 2s give "g 3 2 2" and three give "2 2 2". Values keep at most three
    // decimals with trailing zeros dropped: 1.23456 gives 1.235 and −0.0002 gives "-0".
    const struct {
        std::vector<float> advances;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{2.5f}, "2.5"},
        {{1.5f, 1.5f, 1.5f, 1.5f, 2.0f}, "g 4 1.5 2"},
        {{2, 2, 2, 2}, "g 3 2 2"},
        {{2, 2, 2}, "2 2 2"},
        {{3, 1.23456f, 2.5f}, "3 1.235 2.5"},
        {{-0.0002f, 1}, "-0 1"},
        // Values within 0.0005 of a run's first value join the run.
        {{1.0f, 1.0004f, 0.9996f, 1.2f}, "g 3 1 1.2"},
        {{1, 1, 1, 2, 2, 2, 2}, "g 3 1 g 3 2 2"},
        {{3.5f, 3.5f, 1.75f, 3.5f, 3.5f, 3.5f, 3.5f}, "3.5 3.5 1.75 g 3 3.5 3.5"},
        {{1234567.0f, 1234567.0f, 1234567.0f, 1}, "g 3 1234567 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(encodeDeltas(c.advances), c.text);
}

// Advances are written as formatFixed writes them with three decimals, ties
// and values that round to zero included.
TEST(EncodeDeltas, AdvancesReadAsFormatFixedWritesThem) {
    // The fixed values cover ties at the third decimal, values that round to zero of either sign,
    // and very large magnitudes; the seeded generator adds 10000 reproducible values across five
    // scales.
    std::vector<float> values = {0.0f,    -0.0f,    0.0625f, 1.0625f, 0.1875f,   -0.0625f,
                                 0.0005f, -0.0004f, 0.9995f, 2.0005f, 999.9995f, 1e9f,
                                 3e38f,   -1.5e12f, 1e-30f,  0.001f,  123.456f,  -7.0009f};
    std::mt19937 random(15);
    for (const float scale : {0.01f, 1.0f, 10.0f, 1000.0f, 1e7f}) {
        std::uniform_real_distribution<float> any(-scale, scale);
        for (int i = 0; i < 2000; ++i) values.push_back(any(random));
    }
    for (const float value : values) {
        EXPECT_EQ(encodeDeltas({value}), formatFixed(value, 3)) << value;
        // A following 7 checks that a value is written the same way when it is not the last
        // advance.
        EXPECT_EQ(encodeDeltas({value, 7}), formatFixed(value, 3) + " 7") << value;
    }
}

TEST(TextHelpers, EndsWithAndJoinInts) {
    EXPECT_TRUE(endsWith("Chapter 1.0123456789", TOC_REFERENCE_CHARS));
    EXPECT_TRUE(endsWith("abc", ""));
    EXPECT_FALSE(endsWith("89", TOC_REFERENCE_CHARS));
    EXPECT_FALSE(endsWith("abc", "b"));
    EXPECT_EQ(joinInts({}), "");
    EXPECT_EQ(joinInts({36, 3, 17}), "36 3 17");
}

TEST(TextHelpers, WeightsTakeTheSchemasValues) {
    // Weights round to the nearest hundred, 650 going up, and are clamped to 100 through 1000.
    const int cases[][2] = {{700, 700}, {900, 900}, {650, 700},   {640, 600},
                            {1, 100},   {50, 100},  {1000, 1000}, {1200, 1000}};
    for (const auto& c : cases) EXPECT_EQ(schemaWeight(c[0]), c[1]) << c[0];
}

// A measured line of four CJK characters as text measuring leaves it.
TextLine measuredLine() {
    TextLine line;
    line.text = "\xe5\x8f\x91\xe7\xa5\xa8\xe5\x8f\xb7\xe7\xa0\x81";  // 发票号码
    line.advances = {3.5f, 3.5f, 3.5f, 3.5f};
    line.glyphIds = {36, 3, 17, 4102};
    line.fontHeight = 4.5f;
    line.ascent = 3.8f;
    line.width = 14;
    return line;
}

TEST(TextObjectWrite, MeasuredLineWithColourWeightAndLink) {
    Document document;
    document.namedDestinations["#toc1"] = ActionTarget{ACTION_GOTO, 20, 35.5f, 3, 0, 0};
    TextObject text(nullptr);
    text.document = &document;
    text.id = 5;
    text.boundary = Box{20, 30, 14, 4.5f};
    text.fillColor = Color{255, 0, 0, 128};
    text.alpha = 128;
    text.fontSize = 3.5f;
    text.fontId = 3;
    text.weight = 700;
    text.linkHref = "#toc1";
    // The line's ascent 3.8 becomes the TextCode Y, and its four equal advances give "g 3 3.5
    // 3.5".
    text.assignGlyphRun(measuredLine());
    XmlPart part;
    text.write(part.root, nullptr);
    // Alpha 128 is written on the object itself; the fill colour's alpha does not appear in Value.
    EXPECT_EQ(part.children(),
              "<ofd:TextObject ID=\"5\" Boundary=\"20 30 14 4.5\" Alpha=\"128\" Fill=\"true\" "
              "Size=\"3.5\" Font=\"3\" Weight=\"700\">"
              "<ofd:Actions><ofd:Action Event=\"CLICK\"><ofd:Goto><ofd:Dest Left=\"20\" "
              "Top=\"35.5\" PageID=\"3\" Type=\"XYZ\" Zoom=\"1\"/></ofd:Goto></ofd:Action>"
              "</ofd:Actions>"
              "<ofd:FillColor Value=\"255 0 0\"/>"
              "<ofd:CGTransform CodePosition=\"0\" CodeCount=\"4\" GlyphCount=\"4\">"
              "<ofd:Glyphs>36 3 17 4102</ofd:Glyphs></ofd:CGTransform>"
              "<ofd:TextCode X=\"0\" Y=\"3.8\" DeltaX=\"g 3 3.5 3.5\">"
              "\xe5\x8f\x91\xe7\xa5\xa8\xe5\x8f\xb7\xe7\xa0\x81</ofd:TextCode></ofd:TextObject>");
}

TEST(TextObjectWrite, SizeIsTheMeasuredSizeAndGlyphsStayAsShaped) {
    FontRecord font;
    font.embedFonts = true;  // embedded subsets keep glyph IDs, so nothing is renumbered
    font.usedGlyphs = {3, 17, 36, 4102};
    TextLine line = measuredLine();
    line.font = &font;
    line.ascent = 2.7345f;
    TextObject text(nullptr);
    text.id = 1;
    text.fontSize = 12.34f;
    text.assignGlyphRun(line);
    XmlPart part;
    text.write(part.root, nullptr);
    const std::string xml = part.children();
    EXPECT_NE(xml.find("Size=\"12.34\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ofd:Glyphs>36 3 17 4102</ofd:Glyphs>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("Y=\"2.73\""), std::string::npos) << xml;
    // No weight was set, so no Weight attribute is written.
    EXPECT_EQ(xml.find("Weight"), std::string::npos) << xml;
}

// The "CGTransform" elements of a line: each cluster has its own, and the
// characters between clusters, one glyph each, share one.
TEST(TextObjectWrite, ClustersHaveTransformsOfTheirOwn) {
    const auto transform = [](int position, int codes, int glyphCount, const char* glyphs) {
        return "<ofd:CGTransform CodePosition=\"" + std::to_string(position) + "\" CodeCount=\"" +
               std::to_string(codes) + "\" GlyphCount=\"" + std::to_string(glyphCount) +
               "\"><ofd:Glyphs>" + glyphs + "</ofd:Glyphs></ofd:CGTransform>";
    };
    const struct {
        const char* name;
        const char* text;
        std::vector<int> glyphs;
        // A TextCluster gives code position, code count, glyph position and glyph count: in
        // "office", {1, 3, 1, 1} maps characters 1 to 3 onto glyph 6075, and the remaining "ce"
        // share one transform.
        std::vector<TextCluster> clusters;
        std::string written;
    } cases[] = {
        {"a ligature inside",
         "office",
         {83, 6075, 71, 73},
         {{1, 3, 1, 1}},
         transform(0, 1, 1, "83") + transform(1, 3, 1, "6075") + transform(4, 2, 2, "71 73")},
        {"a letter with its mark first, then one more",
         "e\u0301x",
         {171, 91},
         {{0, 2, 0, 1}},
         transform(0, 2, 1, "171") + transform(2, 1, 1, "91")},
        {"a character of two glyphs last",
         "xq",
         {91, 84, 600},
         {{1, 1, 1, 2}},
         transform(0, 1, 1, "91") + transform(1, 1, 2, "84 600")},
        {"two clusters side by side",
         "fifi",
         {7, 7},
         {{0, 2, 0, 1}, {2, 2, 1, 1}},
         transform(0, 2, 1, "7") + transform(2, 2, 1, "7")},
        {"clusters that do not add up are written as far as they do",
         "fish",
         {7, 20, 21},
         {{0, 2, 0, 1}, {2, 2, 5, 1}},
         transform(0, 2, 1, "7")},
    };
    // In the last case the second cluster's glyph position 5 lies past the three glyphs, so
    // writing stops after the first cluster.
    for (const auto& c : cases) {
        TextLine line;
        line.text = c.text;
        // One advance of 2 for each character as utf8Length counts them.
        line.advances.assign(utf8Length(c.text), 2);
        line.glyphIds = c.glyphs;
        line.clusters = c.clusters;
        XmlPart part;
        writeGlyphTransforms(part.root, line);
        EXPECT_EQ(part.children(), c.written) << c.name;
    }
}

TEST(TextObjectWrite, EmptyLineWritesNothing) {
    TextObject text(nullptr);
    text.id = 1;
    XmlPart part;
    text.write(part.root, nullptr);
    // With no line assigned, write() emits no element at all.
    EXPECT_EQ(part.children(), "");
}

TEST(TextObjectWrite, NonFiniteAdvanceLeavesTheObjectOut) {
    const std::string log = ofdtest::logOf([] {
        TextObject text(nullptr);
        text.id = 8;
        TextLine line = measuredLine();
        // One infinite advance makes write() emit nothing and log the object's ID.
        line.advances[2] = std::numeric_limits<float>::infinity();
        text.assignGlyphRun(line);
        XmlPart part;
        text.write(part.root, nullptr);
        return part.children().empty();
    });
    EXPECT_NE(log.find("[LOG_ERROR] text object 8 has a number that is not finite; left out"),
              std::string::npos)
        << log;
}

TEST(TextObjectWrite, LineWithoutAdvancesWritesNoDeltaX) {
    const std::string log = ofdtest::logOf([] {
        TextObject text(nullptr);
        text.id = 8;
        TextLine line = measuredLine();
        // With no advances, DeltaX is left off and the XML helper logs that it refused the
        // property.
        line.advances.clear();
        text.assignGlyphRun(line);
        XmlPart part;
        text.write(part.root, nullptr);
        return part.children().find("DeltaX") == std::string::npos;
    });
    EXPECT_NE(log.find("[LOG_ERROR] Invalid arguments to add property: DeltaX\n"),
              std::string::npos)
        << log;
}

}  // namespace
