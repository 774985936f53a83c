/*
 * Parses CSS by first tokenizing the whole input and recording, for each opening token, where its
 * block closes, so every later step jumps over a nested block instead of recursing. styleSheet
 * walks the top-level tokens into qualified rules, skipping at-rules and CDO/CDC tokens.
 * declarationList reads the whole input as the contents of one block. Both number each
 * declaration's name through the PropertyRegistry and keep only the declarations that pass.
 */
#include "htmlcss/css_parser.h"

#include <algorithm>
#include <span>
#include <utility>

#include "htmlcss/css_tokenizer.h"
#include "htmlcss/property_values.h"

namespace htmlcss {

namespace {

bool isClosing(TokenType type) {
    return type == TokenType::RightParen || type == TokenType::RightBracket ||
           type == TokenType::RightBrace;
}

class Parser {
  public:
    Parser(std::string_view css, PropertyRegistry& properties)
        : css(tokenizeCss(css)), t(this->css.tokens), properties(properties) {
        findClosers();
    }

    StyleSheet styleSheet() {
        StyleSheet sheet;
        const size_t n = t.size();
        size_t i = 0;
        while (i < n) {
            const TokenType type = t[i].type;
            if (type == TokenType::Whitespace || type == TokenType::CDO || type == TokenType::CDC) {
                ++i;
            } else if (type == TokenType::AtKeyword) {
                i = skipAtRule(i, n);
            } else {
                i = qualifiedRule(i, sheet);
            }
        }
        return sheet;
    }

    std::vector<Declaration> declarationList() {
        std::vector<Declaration> declarations;
        declarationsIn(0, t.size(), declarations);
        return declarations;
    }

  private:
    // For every token that opens a block or function, the index of the token
    // that closes it (t.size() when the input ends first). Built with an
    // explicit stack so that deeply nested input costs no recursion.
    void findClosers() {
        // Unclosed openers keep t.size(). A closer that does not match the innermost open kind,
        // like the "]" in "(]", is ignored and leaves that block open.
        closer.assign(t.size(), static_cast<uint32_t>(t.size()));
        std::vector<std::pair<uint32_t, TokenType>> open;
        for (uint32_t i = 0; i < t.size(); ++i) {
            const TokenType type = t[i].type;
            if (opensBlock(type)) {
                open.emplace_back(i, closingTokenFor(type));
            } else if (isClosing(type) && !open.empty() && open.back().second == type) {
                closer[open.back().first] = i;
                open.pop_back();
            }
        }
    }

    // Index just past the component value that starts at index, within end.
    size_t skipComponent(size_t index, size_t end) const {
        // The min stops an unclosed block, whose closer is t.size(), from running past end.
        if (opensBlock(t[index].type)) return std::min<size_t>(closer[index] + 1, end);
        return index + 1;
    }

    // An at-rule ends with its block or with a semicolon.
    size_t skipAtRule(size_t index, size_t end) const {
        size_t i = index + 1;
        while (i < end) {
            if (t[i].type == TokenType::Semicolon) return i + 1;
            if (t[i].type == TokenType::LeftBrace) return std::min<size_t>(closer[i] + 1, end);
            i = skipComponent(i, end);
        }
        return end;
    }

    size_t qualifiedRule(size_t start, StyleSheet& sheet) {
        const size_t n = t.size();
        // The prelude ends at the first top-level "{", since blocks opened by "(", "[" or a
        // function are jumped over whole.
        size_t i = start;
        while (i < n && t[i].type != TokenType::LeftBrace) i = skipComponent(i, n);
        if (i >= n) return n;  // no block before the end: the rule is dropped
        const size_t blockEnd = closer[i];
        const size_t next = std::min(blockEnd + 1, n);
        StyleRule rule;
        const std::span<const Token> prelude(t.data() + start, i - start);
        // With an invalid selector list the block is still consumed, because next lies past its
        // "}" either way. For "a { color: red" with no "}", closer is n and the declarations run
        // to the end.
        if (parseSelectorList(prelude, css.source, rule.selectors)) {
            declarationsIn(i + 1, std::min(blockEnd, n), rule.declarations);
            sheet.rules.push_back(std::move(rule));
        }
        return next;
    }

    void declarationsIn(size_t begin, size_t end, std::vector<Declaration>& out) {
        size_t i = begin;
        while (i < end) {
            const TokenType type = t[i].type;
            if (type == TokenType::Whitespace || type == TokenType::Semicolon) {
                ++i;
                continue;
            }
            if (type == TokenType::AtKeyword) {
                i = skipAtRule(i, end);
                continue;
            }
            // A declaration runs to the next semicolon outside any block, so "a: f(b; c); d: e"
            // splits only after "f(b; c)". A run not starting with an identifier is dropped whole.
            size_t j = i;
            while (j < end && t[j].type != TokenType::Semicolon) j = skipComponent(j, end);
            if (type == TokenType::Ident) declaration(i, j, out);
            // j is the semicolon's index or end, so j + 1 steps over the semicolon or else ends
            // the loop.
            i = j + 1;
        }
    }

    void declaration(size_t begin, size_t end, std::vector<Declaration>& out) {
        const std::string& written = t[begin].text;
        size_t i = begin + 1;
        while (i < end && t[i].type == TokenType::Whitespace) ++i;
        // A name with no colon after it, whitespace aside, drops the declaration.
        if (i >= end || t[i].type != TokenType::Colon) return;
        size_t valueBegin = i + 1;
        size_t valueEnd = end;
        trim(valueBegin, valueEnd);
        Declaration declaration;
        // "!important" at the end, with any whitespace around the "!".
        if (valueEnd > valueBegin && t[valueEnd - 1].type == TokenType::Ident &&
            equalsIgnoringAsciiCase(t[valueEnd - 1].text, "important")) {
            // Traced for "red ! important": the tokens are red, space, !, space, important. bang
            // steps back over the space to the "!", so the value shrinks to red plus a space,
            // which the trim removes.
            size_t bang = valueEnd - 1;
            while (bang > valueBegin && t[bang - 1].type == TokenType::Whitespace) --bang;
            if (bang > valueBegin && t[bang - 1].type == TokenType::Delim &&
                t[bang - 1].delim == '!') {
                declaration.important = true;
                valueEnd = bang - 1;
                trim(valueBegin, valueEnd);
            }
        }
        // Names starting with "--" keep their case; all others are lowercased before numbering, so
        // "COLOR" and "color" get one property number.
        const bool customProperty = written.size() >= 2 && written[0] == '-' && written[1] == '-';
        declaration.name = customProperty ? written : toAsciiLower(written);
        declaration.property = properties.numberOf(declaration.name);
        const std::span<const Token> value(t.data() + valueBegin, valueEnd - valueBegin);
        // A custom property's value goes unchecked and is kept as one piece of raw text. Any other
        // value that parsePropertyValue rejects drops the declaration.
        if (isCustomPropertyNumber(declaration.property)) {
            declaration.pieces.push_back(rawText(value));
        } else if (!parsePropertyValue(declaration.property, value, declaration.pieces)) {
            return;
        }
        out.push_back(std::move(declaration));
    }

    void trim(size_t& begin, size_t& end) const {
        while (begin < end && t[begin].type == TokenType::Whitespace) ++begin;
        while (end > begin && t[end - 1].type == TokenType::Whitespace) --end;
    }

    // The value as written, comments left out and each run of whitespace one space.
    std::string rawText(std::span<const Token> value) const {
        std::string text;
        bool lastWasSpace = false;
        for (const Token& token : value) {
            if (token.type == TokenType::Whitespace) {
                if (!lastWasSpace) text += ' ';
                lastWasSpace = true;
                continue;
            }
            text.append(css.source, token.start, token.end - token.start);
            lastWasSpace = false;
        }
        return text;
    }

    TokenizedCss css;
    // t refers into css, which is declared, and so built, before it. closer is filled in the
    // constructor body once t is set.
    const std::vector<Token>& t;
    std::vector<uint32_t> closer;
    PropertyRegistry& properties;
};

}  // namespace

StyleSheet parseStyleSheet(std::string_view css, PropertyRegistry& properties) {
    return Parser(css, properties).styleSheet();
}

std::vector<Declaration> parseDeclarationList(std::string_view css, PropertyRegistry& properties) {
    return Parser(css, properties).declarationList();
}

}  // namespace htmlcss
