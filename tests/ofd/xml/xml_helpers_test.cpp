#include "ofd/xml/xml_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/utf8.h"
#include "ofd_test_support.h"
#include "support/process.h"

using ofdtest::logOf;

namespace {

TEST(FormatNumber, PlainDecimalsWithSixSignificantDigits) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {104.5f, "104.5"},
        {1.0f / 12.0f, "0.0833333"},
        {210.0f, "210"},
        {148.5f, "148.5"},
        {0.5f, "0.5"},
        {123456.0f, "123456"},
        // "%.6g" would write these in exponent form; the value stays a plain decimal.
        {1234567.0f, "1234567"},
        {-1234567.0f, "-1234567"},
        {3.0e9f, "3000000000"},
        {2.5e-7f, "0.00000025"},
        {-2.5e-7f, "-0.00000025"},
        {0.0001f, "0.0001"},
        {1.0e-5f, "0.00001"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatNumber(c.value), c.text) << c.value;
}

TEST(FormatNumber, NoValueComesOutInExponentForm) {
    for (float value = 1.0e-30f; value < 1.0e30f; value *= 7.3f) {
        const std::string text = formatNumber(value);
        EXPECT_EQ(text.find('e'), std::string::npos) << text;
        // At least six significant digits survive the round trip.
        EXPECT_NEAR(std::stod(text) / value, 1.0, 1e-5) << text;
    }
}

TEST(FormatSignificant, ThreeDigitsAsTextPositionsUseThem) {
    EXPECT_EQ(formatSignificant(2.7345, 3), "2.73");
    EXPECT_EQ(formatSignificant(0, 3), "0");
    EXPECT_EQ(formatSignificant(12.34, 3), "12.3");
    EXPECT_EQ(formatSignificant(1234.25, 3), "1234");  // "%.3g" gives 1.23e+03
    EXPECT_EQ(formatSignificant(0.0000123, 3), "0.0000123");
}

TEST(FormatFixed, DecimalsWithoutTrailingZeros) {
    EXPECT_EQ(formatFixed(2.1f, 3), "2.1");
    EXPECT_EQ(formatFixed(3.0f, 3), "3");
    EXPECT_EQ(formatFixed(0.0004f, 3), "0");
    EXPECT_EQ(formatFixed(1.2346f, 3), "1.235");
    EXPECT_EQ(formatFixed(-0.5f, 3), "-0.5");
    EXPECT_EQ(formatFixed(120.0f, 0), "120");  // no point: the zeros are digits
}

TEST(FormatExact, ShortestPlainDecimalOfTheFloat) {
    const struct {
        float value;
        const char* text;
    } cases[] = {{12.34f, "12.34"},    {3.0f, "3"},
                 {3.5f, "3.5"},        {1.0f / 12.0f, "0.083333336"},
                 {1e-7f, "0.0000001"}, {1.5e9f, "1500000000"}};
    for (const auto& c : cases) {
        EXPECT_EQ(formatExact(c.value), c.text);
        EXPECT_EQ(std::stof(formatExact(c.value)), c.value);
    }
}

TEST(FormatNumber, NonFiniteValueIsLoggedAndWritesNothing) {
    const std::string log = logOf([] {
        return formatNumber(std::numeric_limits<float>::quiet_NaN()).empty() &&
               formatNumber(std::numeric_limits<float>::infinity()).empty() &&
               formatExact(-std::numeric_limits<float>::infinity()).empty();
    });
    EXPECT_EQ(ofdtest::countOf(log, "[LOG_ERROR] non-finite number"), 3) << log;
}

TEST(JoinFloats, ValuesSeparatedByOneBlank) {
    EXPECT_EQ(joinFloats({}), "");
    EXPECT_EQ(joinFloats({3.0f, 1.5f}), "3 1.5");
    EXPECT_EQ(joinFloats({0.1f, 2.0f / 3.0f, 1234567.0f}), "0.1 0.666667 1234567");
}

TEST(FormatBox, FourNumbersWithoutTrailingZeros) {
    EXPECT_EQ(formatBox(Box{0, 0, 210, 297}), "0 0 210 297");
    EXPECT_EQ(formatBox(Box{0, 0, 148.5f, 210}), "0 0 148.5 210");
}

// Names as XML 1.0 defines them, with the name characters of its fourth
// edition, without a colon, in well-formed UTF-8: nothing that could break
// out of a tag, and nothing a reader of the fourth edition refuses.
TEST(XmlNames, TheNameProductionWithoutAColon) {
    using namespace std::string_literals;
    const struct {
        std::string name;
        bool valid;
    } cases[] = {
        {"Rotate", true},
        {"a", true},
        {"_x", true},
        {"x-1.y", true},
        {"\u65cb\u8f6c", true},   // CJK ideographs
        {"\u00e9t\u00e9", true},  // Latin-1 letters
        {"\u03a9mega", true},     // Greek
        {"\u6807\u9898", true},   // a heading: CJK names stay
        {"\u9644\u4ef61", true},  // an attachment, an ASCII digit after it
        {"\u3005\u3005", false},  // an extender cannot start a name
        {"x\u3005", true},
        {"\u0e50", false},  // a Thai digit: not first
        {"x\u0e50", true},
        {"x\u00b7y", true},  // middle dot after the first
        {"a\u0301", true},   // a combining mark after the first
        {"", false},
        {"1abc", false},
        {"-x", false},
        {".x", false},
        {"\u00b7x", false},  // middle dot first
        {"\u0301a", false},  // combining mark first
        {"a b", false},
        {"a>b", false},
        {"x/><y", false},
        {"a\"b", false},
        {"a:b", false},       // a prefix is not a plain name
        {"a\u00d7b", false},  // multiplication sign
        {"a\u00f7", false},   // division sign
        {"a\u037e", false},   // Greek question mark
        {"a\u2000", false},   // en quad
        {"a\u3000", false},   // ideographic space
        // Names of XML 1.0's fifth edition that its fourth, and so expat, refuses.
        {"\u9644\u4ef6\uff11", false},                          // a full-width digit
        {"\u7b2c\u4e00\u7ae0\uff08\u603b\u5219\uff09", false},  // full-width brackets
        {"\u2c00x", false},                                     // Glagolitic
        {"\U00020000", false},                                  // a supplementary ideograph
        {"a\u200c", false},                                     // zero width non-joiner
        {"x\u203fy", false},                                    // undertie
        {"a\u00b7\u0387", true},                                // extenders after the first
        {"a\U000F0000", false},                                 // beyond the name planes
        {"a\xEF\xBF\xBE", false},                               // U+FFFE
        {"a\xFF", false},                                       // not UTF-8
        {"a\xC3", false},                                       // cut short
        {"a\0b"s, false},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidXmlName(c.name), c.valid) << c.name;
}

// Every character of the Basic Multilingual Plane is taken to start a name,
// or to stand in one after the first, exactly where expat takes it (no
// character beyond that plane is a name character of the fourth edition).
TEST(XmlNames, TakeTheCharactersExpatTakes) {
    const testsupport::ProcessResult expat = testsupport::runProcess(
        PYTHON3_EXECUTABLE, {std::string(PAGINOR_SOURCE_DIR) + "/tests/ofd/xml/expat_names.py"});
    ASSERT_EQ(expat.exitStatus, 0) << expat.err;
    ASSERT_EQ(expat.out.size(), 0x10000u);
    int differences = 0;
    for (char32_t c = 0; c < 0x10000; ++c) {
        std::string character;
        if (c < 0xD800 || c > 0xDFFF) utf8Append(character, c);
        const bool starts = !character.empty() && isValidXmlName(character);
        const bool follows = !character.empty() && isValidXmlName("a" + character);
        const char ours = starts && follows ? '3' : follows ? '2' : starts ? '1' : '0';
        if (ours != expat.out[c] && ++differences <= 20) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(c) << ": ours " << ours
                          << ", expat's " << expat.out[c];
        }
    }
    EXPECT_EQ(differences, 0);
}

TEST(StripXmlForbidden, ControlsAndNonCharactersGoEverythingElseStays) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        std::string clean;
    } cases[] = {
        {"plain", "plain"},
        {"a\tb\nc\rd", "a\tb\nc\rd"},  // the three allowed controls
        {"\x01x\x08\x0b\x0c\x0e\x1f", "x"},
        {"a\0b"s, "ab"},
        {"\x7f\u00a0\u4e2d", "\x7f\u00a0\u4e2d"},                  // DEL, NBSP and CJK are fine
        {"x\xef\xbf\xbey\xef\xbf\xbfz", "xyz"},                    // U+FFFE, U+FFFF
        {"\xef\xbf\xbd\xef\xbf\xbc", "\xef\xbf\xbd\xef\xbf\xbc"},  // U+FFFD, U+FFFC
        {"\xef\xbf", "\xef\xbf"},                                  // cut short: not U+FFFF
        {"\x01", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(stripXmlForbidden(c.text), c.clean) << c.text;
}

}  // namespace
