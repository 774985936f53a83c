/*
 * Tests how a TextObject writes a measured glyph run as an ofd:TextObject element, and the helpers
 * it relies on: encodeDeltas compacts advances, schemaWeight rounds weights, and endsWith and
 * joinInts. Each write test builds a TextObject with a null parent, sets its fields, hands it a
 * TextLine through assignGlyphRun, writes it under an XmlPart root and compares the resulting
 * text. Failures that write nothing or leave out an attribute are checked through the log that
 * logOf captures.
 */
#include "ofd/text_object.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "layout/fonts.h"
#include "ofd/document.h"
#include "ofd/xml_helpers.h"
#include "ofd_test_support.h"

using ofdtest::XmlPart;

namespace {

// As the cases show, the last advance always stands alone, and a run of three or more among the
// others becomes "g count value". Four 2s give "g 3 2" for the first three and then "2"; three 2s
// leave a run of two before the last, so they stay plain.
TEST(EncodeDeltas, CompactFormOfTheAdvances) {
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
    // The fixed values include ties at the third decimal, values that round to zero, negative
    // zero, huge magnitudes and a tiny one.
    std::vector<float> values = {0.0f,    -0.0f,    0.0625f, 1.0625f, 0.1875f,   -0.0625f,
                                 0.0005f, -0.0004f, 0.9995f, 2.0005f, 999.9995f, 1e9f,
                                 3e38f,   -1.5e12f, 1e-30f,  0.001f,  123.456f,  -7.0009f};
    // A fixed seed draws the same values on every run, so a failure can be reproduced.
    std::mt19937 random(15);
    // Five scales, from hundredths to tens of millions, with 2000 draws each: 10000 random values
    // on top of the 18 fixed ones.
    for (const float scale : {0.01f, 1.0f, 10.0f, 1000.0f, 1e7f}) {
        std::uniform_real_distribution<float> any(-scale, scale);
        for (int i = 0; i < 2000; ++i) values.push_back(any(random));
    }
    for (const float value : values) {
        EXPECT_EQ(encodeDeltas({value}), formatFixed(value, 3)) << value;
        // The same value is checked again when it is not the last advance, so both positions must
        // format it alike.
        EXPECT_EQ(encodeDeltas({value, 7}), formatFixed(value, 3) + " 7") << value;
    }
}

TEST(TextHelpers, EndsWithAndJoinInts) {
    EXPECT_TRUE(endsWith("Chapter 1.0123456789", TOC_REFERENCE_CHARS));
    // An empty suffix matches every string.
    EXPECT_TRUE(endsWith("abc", ""));
    EXPECT_FALSE(endsWith("89", TOC_REFERENCE_CHARS));
    EXPECT_FALSE(endsWith("abc", "b"));
    EXPECT_EQ(joinInts({}), "");
    EXPECT_EQ(joinInts({36, 3, 17}), "36 3 17");
}

TEST(TextHelpers, WeightsTakeTheSchemasValues) {
    // Weights round to the nearest hundred within 100 to 1000: 650 goes up to 700, 640 down to
    // 600, 1 and 50 rise to 100, and 1200 drops to 1000.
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
    // The width is the sum of the four advances, 4 × 3.5 = 14.
    line.width = 14;
    return line;
}

TEST(TextObjectWrite, MeasuredLineWithColourWeightAndLink) {
    Document document;
    // The destination is keyed by the link href. The expected Dest takes Left 20, Top 35.5 and
    // PageID 3 from it.
    document.namedDestinations["#toc1"] = ActionTarget{ACTION_GOTO, 20, 35.5f, 3, 0, 0};
    TextObject text(nullptr);
    text.document = &document;
    text.id = 5;
    text.boundary = Box{20, 30, 14, 4.5f};
    // Only the red, green and blue values reach FillColor Value; the alpha written comes from the
    // alpha field.
    text.fillColor = Color{255, 0, 0, 128};
    text.alpha = 128;
    text.fontSize = 3.5f;
    text.fontId = 3;
    text.weight = 700;
    text.linkHref = "#toc1";
    text.assignGlyphRun(measuredLine());
    XmlPart part;
    text.write(part.root, nullptr);
    // Actions come before FillColor, then CGTransform and TextCode. TextCode Y is the ascent 3.8,
    // and the four equal advances compact to "g 3 3.5 3.5".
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
    // The used glyphs cover every glyph ID of the line.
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
    // Size is fontSize as set (12.34), Y is the ascent cut to three significant digits (2.7345
    // gives 2.73), and an unset weight writes no Weight attribute.
    EXPECT_NE(xml.find("Size=\"12.34\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ofd:Glyphs>36 3 17 4102</ofd:Glyphs>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("Y=\"2.73\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("Weight"), std::string::npos) << xml;
}

// Without an assigned glyph run, write adds no element at all.
TEST(TextObjectWrite, EmptyLineWritesNothing) {
    TextObject text(nullptr);
    text.id = 1;
    XmlPart part;
    text.write(part.root, nullptr);
    EXPECT_EQ(part.children(), "");
}

TEST(TextObjectWrite, NonFiniteAdvanceLeavesTheObjectOut) {
    const std::string log = ofdtest::logOf([] {
        TextObject text(nullptr);
        text.id = 8;
        TextLine line = measuredLine();
        // A single infinite advance drops the whole object, and the log names its ID.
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
        // With no advances the object is still written, but DeltaX comes out empty, and
        // addProperty refuses an empty value and logs it.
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
