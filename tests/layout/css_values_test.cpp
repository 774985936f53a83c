/*
 * Tests the CSS value helpers of css_values.h: colour parsing, the named colour table and
 * splitting a number from its unit. Tokens builds a token list the way the parse does and frees it
 * when it goes out of scope. colorOf runs parseColor over that list and returns the colour it
 * wrote. show prints a colour as "r,g,b,a" so that cases compare as text. The cases settle which
 * malformed inputs leave the given colour as it was and which reset it to opaque black, and when
 * parseColor reports that it found a colour.
 */
#include "layout/css_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A token list as the parse makes it (padded to two tokens).
struct Tokens {
    // Empty tokens are appended until there are two, so {} becomes two empty tokens and {"RED"}
    // gets one empty token after it.
    explicit Tokens(const std::vector<std::string>& tokens) : list(createTokenList()) {
        for (const std::string& token : tokens) appendToken(list, token.data(), token.size());
        while (list->count < 2) appendToken(list, "", 0);
    }
    // The list belongs to this object alone: freeTokenList releases its tokens, then delete frees
    // the list that createTokenList made.
    ~Tokens() {
        freeTokenList(list);
        delete list;
    }
    TokenList* list;
};

// start is a copy that parseColor writes into, so the result is the start colour wherever the
// parse leaves it alone; for example, {"#","f"} with start 1,2,3,4 gives back 1,2,3,4.
Color colorOf(const std::vector<std::string>& tokens, Color start = Color{}) {
    Tokens list(tokens);
    parseColor(list.list, start);
    return start;
}

std::string show(const Color& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a);
}

struct ColorCase {
    std::vector<std::string> tokens;
    const char* expected;
};

TEST(ParseColor, PiecesOfTheDeclaration) {
    const Color start{1, 2, 3, 4};
    // The expected values show how each case is worked out: a short hex digit is doubled ("8" is
    // 0x88, 136); an alpha of 0.5 or 50% gives 127; 50% as a colour channel gives 128; 300 clamps
    // to 255, -5 to 0 and 20.7 to 20; "none" as a channel is 0. Unknown names and lab( give opaque
    // black rather than the start colour.
    const ColorCase cases[] = {
        {{"#", "f", "0", "0"}, "255,0,0,255"},
        {{"#", "ff", "80", "00", "80"}, "255,128,0,128"},
        {{"#", "f", "0", "0", "8"}, "255,0,0,136"},
        {{"#", "A0", "b1", "C2"}, "160,177,194,255"},
        {{"#", "f"}, "1,2,3,4"},  // too few components: unchanged
        {{"rgb(", "10", "20", "30", ")"}, "10,20,30,255"},
        {{"rgba(", "10", "20", "30", "0.5", ")"}, "10,20,30,127"},
        {{"rgba(", "10", "20", "30", "1", ")"}, "10,20,30,255"},
        {{"rgba(", "10", "20", "30", "0", ")"}, "10,20,30,0"},
        {{"rgba(", "10", "20", "30", ")"}, "10,20,30,255"},  // no alpha: opaque
        {{"rgb(", "10", "20", "30", "50", "%", ")"}, "10,20,30,127"},
        {{"rgb(", "100", "%", "0", "%", "50", "%", ")"}, "255,0,128,255"},
        {{"rgb(", "300", "-5", "20.7", ")"}, "255,0,20,255"},
        {{"rgb(", "none", "20", "30", ")"}, "0,20,30,255"},
        {{"rgb(", "1", "2", ")"}, "1,2,3,4"},
        {{"hsl(", "120", "100", "%", "25", "%", ")"}, "0,128,0,255"},
        {{"hsla(", "0.5", "turn", "100", "%", "50", "%", "0.25", ")"}, "0,255,255,63"},
        {{"hsl(", "240deg", "100%", "50%", ")"}, "0,0,255,255"},
        {{"RED"}, "255,0,0,255"},
        {{"green"}, "0,128,0,255"},
        {{"lime"}, "0,255,0,255"},
        {{"grey"}, "128,128,128,255"},
        {{"aqua"}, "0,255,255,255"},
        {{"fuchsia"}, "255,0,255,255"},
        {{"rebeccapurple"}, "102,51,153,255"},
        {{"transparent"}, "0,0,0,0"},
        {{"currentcolor"}, "0,0,0,255"},
        {{"notacolour"}, "0,0,0,255"},
        {{"lab(", "50", "%", "40", "30", ")"}, "0,0,0,255"},
        {{"none"}, "0,0,0,255"},
    };
    // The tokens are joined only to name the failing case in its message.
    for (const ColorCase& c : cases) {
        std::string joined;
        for (const std::string& t : c.tokens) joined += t + " ";
        EXPECT_EQ(show(colorOf(c.tokens, start)), c.expected) << joined;
    }
    // With no tokens, only the two padding tokens are parsed, and the start colour stays.
    EXPECT_EQ(show(colorOf({}, start)), "1,2,3,4");
}

// Here the whole value is one token. A 7-digit or non-hex "#" value gives opaque black. After
// url(...) and other words, the colour at the end is taken.
TEST(ParseColor, ColourWrittenAsOneText) {
    const ColorCase cases[] = {
        {{"#fff"}, "255,255,255,255"},
        {{"#FFF8"}, "255,255,255,136"},
        {{"#0d6efd"}, "13,110,253,255"},
        {{"#0d6efd80"}, "13,110,253,128"},
        {{"#0d6efd8"}, "0,0,0,255"},
        {{"#xyz"}, "0,0,0,255"},
        {{"rgb(1, 2, 3)"}, "1,2,3,255"},
        {{"rgba(1,2,3,.5)"}, "1,2,3,127"},
        {{"RGB(1 2 3 / 20%)"}, "1,2,3,51"},
        {{"hsl(0, 100%, 50%)"}, "255,0,0,255"},
        {{"Navy"}, "0,0,128,255"},
        {{"url(\"red.png\") no-repeat #0f0"}, "0,255,0,255"},
        {{"url(a.png) center / cover RGBA(0, 0, 255, 1)"}, "0,0,255,255"},
        {{"none"}, "0,0,0,255"},
        {{"url(a.png) repeat-x"}, "0,0,0,255"},
    };
    for (const ColorCase& c : cases) {
        EXPECT_EQ(show(colorOf(c.tokens, Color{1, 2, 3, 4})), c.expected) << c.tokens[0];
    }
}

// The third argument is the index of the first token to read. Index 3 is "#", so "#","0","0","f"
// gives blue. Index 7 is past the seven tokens, and a null list changes nothing either.
TEST(ParseColor, StartsAtTheGivenToken) {
    // A border value: width, unit, style, then the colour.
    Tokens border({"1", "px", "solid", "#", "0", "0", "f"});
    Color color;
    parseColor(border.list, color, 3);
    EXPECT_EQ(show(color), "0,0,255,255");
    Color untouched{9, 9, 9, 9};
    parseColor(border.list, untouched, 7);
    EXPECT_EQ(show(untouched), "9,9,9,9");
    parseColor(nullptr, untouched);
    EXPECT_EQ(show(untouched), "9,9,9,9");
}

// The return value is true only for a real colour. "transparent" counts, but "currentcolor" and
// unknown names do not, even though they set the colour to opaque black.
TEST(ParseColor, ReportsWhetherTheTokensNamedAColour) {
    const struct {
        std::vector<std::string> tokens;
        bool found;
    } cases[] = {
        {{"red"}, true},
        {{"transparent"}, true},  // a colour, with alpha 0
        {{"#", "f", "0", "0"}, true},
        {{"rgba(", "0", "0", "0", "0", ")"}, true},
        {{"url(a.png) #fff"}, true},
        {{"none"}, false},
        {{"inherit"}, false},
        {{"currentcolor"}, false},
        {{"url(a.png)"}, false},
        {{"notacolour"}, false},
        {{"#xyz"}, false},
        {{"#", "g", "0", "0"}, false},
        {{"#", "f"}, false},
        {{"rgb(", "1", "2", ")"}, false},
        {{"lab(", "50", "%", "40", "30", ")"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        Tokens list(c.tokens);
        Color color{1, 2, 3, 4};
        EXPECT_EQ(parseColor(list.list, color), c.found) << (c.tokens.empty() ? "" : c.tokens[0]);
    }
    Color color;
    EXPECT_FALSE(parseColor(nullptr, color));
}

// Every entry except "transparent" must have alpha 255.
TEST(NamedColors, FullTableWithStandardValues) {
    EXPECT_EQ(namedColors.size(), 149u);  // 148 names and "transparent"
    EXPECT_EQ(show(namedColors.at("green")), "0,128,0,255");
    EXPECT_EQ(show(namedColors.at("lightslategrey")), "119,136,153,255");
    EXPECT_EQ(show(namedColors.at("darkgrey")), "169,169,169,255");
    EXPECT_EQ(show(namedColors.at("orchid")), "218,112,214,255");
    EXPECT_EQ(show(namedColors.at("transparent")), "0,0,0,0");
    for (const auto& [name, color] : namedColors) {
        if (name != "transparent") {
            EXPECT_EQ(color.a, 255) << name;
        }
    }
}

// The number is read from the front and the unit from what follows. For example, "1.2.3px" gives
// 1.2 and "px", "4-2" gives 4 and no unit, "10 px" keeps the space, and "7e2" is not read as an
// exponent.
TEST(SplitNumberUnit, NumberAndRest) {
    struct Case {
        const char* text;
        float number;
        const char* unit;
    };
    const Case cases[] = {
        {"12.5mm", 12.5f, "mm"}, {"-2.5pt", -2.5f, "pt"}, {"50%", 50, "%"}, {"3", 3, ""},
        {".5em", 0.5f, "em"},    {"1.2.3px", 1.2f, "px"}, {"4-2", 4, ""},   {"0", 0, ""},
        {"10 px", 10, " px"},    {"7e2", 7, "e2"},
    };
    for (const Case& c : cases) {
        float number = -1;
        std::string unit = "unset";
        ASSERT_TRUE(splitNumberUnit(c.text, number, unit)) << c.text;
        EXPECT_FLOAT_EQ(number, c.number) << c.text;
        EXPECT_EQ(unit, c.unit) << c.text;
    }
}

// A failed split leaves both outputs as they were. "+5" is refused, and so is a 1 followed by
// sixty zeros, which is beyond the range of a float.
TEST(SplitNumberUnit, FailsWithoutANumber) {
    const std::vector<std::string> texts = {"",   "auto", "-",  ".",
                                            "-.", "px10", "+5", "1" + std::string(60, '0')};
    for (const std::string& text : texts) {
        float number = 7;
        std::string unit = "kept";
        EXPECT_FALSE(splitNumberUnit(text, number, unit)) << text;
        EXPECT_EQ(number, 7);
        EXPECT_EQ(unit, "kept");
    }
}

}  // namespace
