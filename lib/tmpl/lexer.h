// Splits a template's text into text runs and the tokens of its expressions
// and statements, applying the whitespace control of the delimiters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tmpl/config.h"

namespace tmpl::detail {

enum class TokenKind {
    Text,
    ExpressionOpen,
    ExpressionClose,
    StatementOpen,
    StatementClose,
    LineStatementOpen,
    LineStatementClose,
    Id,
    Number,
    String,
    Plus,
    Minus,
    Times,
    Slash,
    Percent,
    Caret,
    Comma,
    Dot,
    Colon,
    LeftParen,
    RightParen,
    LeftBracket,
    RightBracket,
    LeftBrace,
    RightBrace,
    Equal,
    NotEqual,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    Assign,
    Unknown,
    Eof,
};

struct Token {
    TokenKind kind;
    uint32_t start;  // byte offsets into the source: the token's text
    uint32_t end;
};

// Tokens of the whole text, always ending with one Eof token. Comments
// produce no tokens. Text tokens already have their whitespace removed as
// the delimiters ask, and are never empty. Throws TemplateException
// ("parser_error") for an unclosed comment or string literal.
std::vector<Token> tokenize(std::string_view source, const LexerConfig& config);

// How a token appears in error messages.
std::string describe(const Token& token, std::string_view source);

}  // namespace tmpl::detail
