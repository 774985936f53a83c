// CSS tokenizer (CSS Syntax Level 3, "tokenization"): turns style sheet text
// into tokens. Comments are dropped; every other piece of input, including
// whitespace and malformed constructs (bad strings, bad URLs), becomes a token,
// so the parser can recover from errors exactly as browsers do.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace htmlcss {

enum class TokenType : uint8_t {
    Ident,
    Function,   // text: the name, without "("
    AtKeyword,  // text: the name, without "@"
    Hash,       // text: the name, without "#"
    String,     // text: the value, without quotes, escapes resolved
    BadString,
    Url,  // text: the URL
    BadUrl,
    Delim,  // delim: the character
    Number,
    Percentage,
    Dimension,  // text: the unit as written
    Whitespace,
    CDO,
    CDC,
    Colon,
    Semicolon,
    Comma,
    LeftBracket,
    RightBracket,
    LeftParen,
    RightParen,
    LeftBrace,
    RightBrace,
};

struct Token {
    TokenType type = TokenType::Whitespace;
    bool integer = false;  // Number, Percentage, Dimension: written without "." or exponent
    bool idHash = false;   // Hash: the name would start an identifier
    char delim = 0;
    double number = 0;
    std::string text;
    // Bytes [start, end) of the token in the normalised source (see tokenizeCss).
    uint32_t start = 0;
    uint32_t end = 0;
};

struct TokenizedCss {
    // The source after newline and NUL normalisation; token offsets refer to it.
    std::string source;
    std::vector<Token> tokens;
};

// Tokenizes the whole text. Never fails: malformed input gives the tokens the
// CSS syntax defines for it.
TokenizedCss tokenizeCss(std::string_view css);

// True for the token types that open a block or function, and the type that closes it.
bool opensBlock(TokenType type);
TokenType closingTokenFor(TokenType openingType);

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
std::string toAsciiLower(std::string_view text);

}  // namespace htmlcss
