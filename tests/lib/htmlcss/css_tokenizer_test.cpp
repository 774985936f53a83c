/*
 * Tests tokenizeCss. describe renders each token list as one compact string, so that a whole input
 * can be checked against one expected line. The cases cover numbers and dimensions, hashes,
 * strings, urls, comments, CDO and CDC, and escapes. Other tests check that newlines and NUL are
 * normalised in the stored source, that token offsets index into that source, that extreme numbers
 * stay finite, and what out-of-range escapes become.
 */
#include "htmlcss/css_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace htmlcss {
namespace {

// One line per token: type letter and its text or value, whitespace left out.
std::string describe(std::string_view css) {
    // Whitespace tokens are skipped, and numbers are printed with std::to_string, hence six
    // decimals such as "10.000000".
    const TokenizedCss tokenized = tokenizeCss(css);
    std::string out;
    for (const Token& t : tokenized.tokens) {
        std::string item;
        switch (t.type) {
            case TokenType::Ident:
                item = "ident(" + t.text + ")";
                break;
            case TokenType::Function:
                item = "function(" + t.text + ")";
                break;
            case TokenType::AtKeyword:
                item = "at(" + t.text + ")";
                break;
            case TokenType::Hash:
                // idHash tells "#fff" and "#-x" apart from "#1a2", whose name starts with a digit.
                item = std::string(t.idHash ? "id" : "hash") + "(" + t.text + ")";
                break;
            case TokenType::String:
                item = "string(" + t.text + ")";
                break;
            case TokenType::BadString:
                item = "bad-string";
                break;
            case TokenType::Url:
                item = "url(" + t.text + ")";
                break;
            case TokenType::BadUrl:
                item = "bad-url";
                break;
            case TokenType::Delim:
                item = std::string("delim(") + t.delim + ")";
                break;
            case TokenType::Number:
                // integer is cleared by a fraction or an exponent: "+3" prints as int(3.000000),
                // but "1E+2" as num(100.000000).
                item = std::string(t.integer ? "int(" : "num(") + std::to_string(t.number) + ")";
                break;
            case TokenType::Percentage:
                item = "pct(" + std::to_string(t.number) + ")";
                break;
            case TokenType::Dimension:
                item = std::string(t.integer ? "idim(" : "dim(") + std::to_string(t.number) + "," +
                       t.text + ")";
                break;
            case TokenType::Whitespace:
                continue;
            case TokenType::CDO:
                item = "<!--";
                break;
            case TokenType::CDC:
                item = "-->";
                break;
            case TokenType::Colon:
                item = ":";
                break;
            case TokenType::Semicolon:
                item = ";";
                break;
            case TokenType::Comma:
                item = ",";
                break;
            case TokenType::LeftBracket:
                item = "[";
                break;
            case TokenType::RightBracket:
                item = "]";
                break;
            case TokenType::LeftParen:
                item = "(";
                break;
            case TokenType::RightParen:
                item = ")";
                break;
            case TokenType::LeftBrace:
                item = "{";
                break;
            case TokenType::RightBrace:
                item = "}";
                break;
        }
        if (!out.empty()) out += ' ';
        out += item;
    }
    return out;
}

struct Case {
    const char* css;
    const char* tokens;
};

TEST(CssTokenizer, TokenShapes) {
    // Worked cases: "1e2px" is a non-integer dimension of 100, and "10px-2" is one dimension with
    // unit "px-2". An unquoted url has its spaces trimmed, while a quoted one gives a url function
    // and a string. A space inside an unquoted url gives bad-url. An escaped newline vanishes from
    // a string ("cd"), an unescaped one ends it as bad-string, and "next" starts a new ident. "-
    // 5" is a delim plus an int, and "-5" is one int.
    const Case cases[] = {
        {"10mm 50% 0 -2.5pt +3 .5em 1e2px 1E+2",
         "idim(10.000000,mm) pct(50.000000) int(0.000000) dim(-2.500000,pt) int(3.000000) "
         "dim(0.500000,em) dim(100.000000,px) num(100.000000)"},
        {"#fff #1a2 #-x #\\31 x", "id(fff) hash(1a2) id(-x) id(1x)"},
        {"rgb(1,2) url( a.png ) url(\"b.png\") url(a b)",
         "function(rgb) int(1.000000) , int(2.000000) ) url(a.png) function(url) string(b.png) ) "
         "bad-url"},
        {"'a\\'b' \"c\\\nd\" \"\\41 B\" \"open\nnext",
         "string(a'b) string(cd) string(AB) bad-string ident(next)"},
        {"@media{a:b;}", "at(media) { ident(a) : ident(b) ; }"},
        {"a/* comment */b /* unterminated", "ident(a) ident(b)"},
        {"<!-- --> -x --y - 5 -5",
         "<!-- --> ident(-x) ident(--y) delim(-) int(5.000000) int(-5.000000)"},
        {"[a|=b] ! important", "[ ident(a) delim(|) delim(=) ident(b) ] delim(!) ident(important)"},
        {"\\66oo f\\oo", "ident(foo) ident(foo)"},
        {"10px-2", "idim(10.000000,px-2)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(c.css), c.tokens) << c.css;
    }
}

TEST(CssTokenizer, NormalisesNewlinesAndNul) {
    // The length 10 is passed so that the embedded NUL is kept. CRLF, form feed and a lone CR each
    // become one "\n", and the NUL becomes a three-byte sequence in the stored source.
    const TokenizedCss tokenized = tokenizeCss(std::string("a\r\nb\fc\rd\0e", 10));
    EXPECT_EQ(tokenized.source,
              "a\nb\nc\nd\xEF\xBF\xBD"
              "e");
    EXPECT_EQ(describe(std::string("a\r\nb\fc\rd\0e", 10)),
              "ident(a) ident(b) ident(c) ident(d\xEF\xBF\xBD"
              "e)");
}

TEST(CssTokenizer, OffsetsCoverTheSource) {
    // Offsets index into tokenized.source, and whitespace tokens are included here. The two spaces
    // before the comment and the one after it give three spaces between "2mm" and "3mm".
    const TokenizedCss tokenized = tokenizeCss("gap: 2mm  /*x*/ 3mm");
    std::string rebuilt;
    for (const Token& t : tokenized.tokens) {
        rebuilt += tokenized.source.substr(t.start, t.end - t.start);
    }
    EXPECT_EQ(rebuilt, "gap: 2mm   3mm");  // the comment is no token
}

TEST(CssTokenizer, HugeAndTinyNumbersStayFinite) {
    // The five tokens are three numbers with whitespace at indexes 1 and 3. Overflow gives very
    // large finite values, and underflow gives 0.
    const TokenizedCss tokenized = tokenizeCss("1e999 -1e999 1e-999");
    ASSERT_EQ(tokenized.tokens.size(), 5u);
    EXPECT_GT(tokenized.tokens[0].number, 1e300);
    EXPECT_LT(tokenized.tokens[2].number, -1e300);
    EXPECT_EQ(tokenized.tokens[4].number, 0);
}

TEST(CssTokenizer, EscapesOutOfRangeBecomeReplacementCharacter) {
    // The spaces after each escape are part of the escape, so the three escapes make one ident
    // holding three copies of the same three-byte sequence.
    EXPECT_EQ(describe("\\0 \\110000 \\d800"), "ident(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD)");
    // A backslash at the very end escapes the end of the input.
    EXPECT_EQ(describe("a\\"), "ident(a\xEF\xBF\xBD)");
}

}  // namespace
}  // namespace htmlcss
