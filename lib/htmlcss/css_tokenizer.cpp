/*
 * Turns CSS text into tokens in two passes: normalise rewrites newlines and NUL, then Tokenizer
 * reads the result byte by byte, skipping comments before every token. Each token records its byte
 * range in the normalised text, which tokenizeCss returns with the tokens so callers can copy a
 * value as written. Names, strings and URLs also carry decoded text. Look-ahead goes through at(),
 * which yields '\0' past the end; since every NUL has already become U+FFFD, that byte can only
 * mean the input has run out.
 */
#include "htmlcss/css_tokenizer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace htmlcss {

namespace {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Encodes one code point, taken to be at most U+10FFFF, in UTF-8; for example U+00E9 gives the
// bytes 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Newlines become "\n" (CR LF, CR and FF alike) and NUL becomes U+FFFD.
std::string normalise(std::string_view css) {
    std::string out;
    out.reserve(css.size());
    for (size_t i = 0; i < css.size(); ++i) {
        const char c = css[i];
        if (c == '\r') {
            out.push_back('\n');
            // A CR followed by LF yields a single newline, not two.
            if (i + 1 < css.size() && css[i + 1] == '\n') ++i;
        } else if (c == '\f') {
            out.push_back('\n');
        } else if (c == 0) {
            appendUtf8(out, REPLACEMENT_CHARACTER);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Every byte of a multi-byte UTF-8 sequence is 0x80 or more, so each non-ASCII character enters
// names whole, byte by byte.
bool isNonAscii(char c) {
    return static_cast<unsigned char>(c) >= 0x80;
}
bool isIdentStart(char c) {
    return isLetter(c) || isNonAscii(c) || c == '_';
}
bool isIdentChar(char c) {
    return isIdentStart(c) || isDigit(c) || c == '-';
}
// Three bytes suffice, as normalise has already turned CR and FF into newlines.
bool isWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool isNonPrintable(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x08 || u == 0x0B || (u >= 0x0E && u <= 0x1F) || u == 0x7F;
}

// Only meaningful for bytes that pass isHexDigit.
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Length of the UTF-8 sequence that starts with this byte (1 for stray bytes).
size_t sequenceLength(char c) {
    // Continuation bytes (0x80 to 0xBF) and ASCII both give 1, so a malformed sequence is copied
    // one byte at a time.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0xF0) return 4;
    if (u >= 0xE0) return 3;
    if (u >= 0xC0) return 2;
    return 1;
}

class Tokenizer {
  public:
    explicit Tokenizer(const std::string& source) : s(source) {}

    std::vector<Token> run() {
        std::vector<Token> tokens;
        // The reserve is only a guess at the token count; the vector still grows past it.
        tokens.reserve(s.size() / 3 + 4);
        for (;;) {
            // Comments never become tokens, so the text between two tokens' ranges may hold a
            // comment.
            skipComments();
            if (pos >= s.size()) break;
            Token token;
            token.start = static_cast<uint32_t>(pos);
            consumeToken(token);
            token.end = static_cast<uint32_t>(pos);
            tokens.push_back(std::move(token));
        }
        return tokens;
    }

  private:
    char at(size_t offset) const { return pos + offset < s.size() ? s[pos + offset] : '\0'; }
    bool has(size_t offset) const { return pos + offset < s.size(); }

    void skipComments() {
        while (at(0) == '/' && at(1) == '*') {
            // An unclosed comment swallows the rest of the input; the loop repeats so back-to-back
            // comments are all skipped.
            const size_t close = s.find("*/", pos + 2);
            pos = close == std::string::npos ? s.size() : close + 2;
        }
    }

    // Two code points starting at offset form a valid escape.
    bool validEscape(size_t offset) const {
        // A backslash at the very end counts as a valid escape and decodes to U+FFFD; only a
        // backslash before a newline does not.
        return has(offset) && at(offset) == '\\' && (!has(offset + 1) || at(offset + 1) != '\n');
    }
    bool startsIdentifier(size_t offset) const {
        const char c = at(offset);
        if (!has(offset)) return false;
        // A leading "-" starts an identifier when a name start, another "-" (as in "--x") or an
        // escape follows it.
        if (c == '-') {
            const char next = at(offset + 1);
            return (has(offset + 1) && (isIdentStart(next) || next == '-')) ||
                   validEscape(offset + 1);
        }
        if (isIdentStart(c)) return true;
        return validEscape(offset);
    }
    bool startsNumber(size_t offset) const {
        const char c = at(offset);
        // A sign needs a digit, or a point and then a digit, after it: "+.5" starts a number,
        // while "+." and "-x" do not.
        if (c == '+' || c == '-') {
            return isDigit(at(offset + 1)) || (at(offset + 1) == '.' && isDigit(at(offset + 2)));
        }
        if (c == '.') return isDigit(at(offset + 1));
        return has(offset) && isDigit(c);
    }

    // After the backslash: the escaped code point, appended as UTF-8.
    void consumeEscape(std::string& out) {
        if (pos >= s.size()) {
            appendUtf8(out, REPLACEMENT_CHARACTER);
            return;
        }
        // Up to six hex digits are read and one whitespace after them is swallowed, so "\41 b"
        // gives "Ab". Zero, surrogates and values beyond U+10FFFF become U+FFFD.
        if (isHexDigit(s[pos])) {
            char32_t value = 0;
            int digits = 0;
            while (digits < 6 && pos < s.size() && isHexDigit(s[pos])) {
                value = value * 16 + static_cast<char32_t>(hexValue(s[pos]));
                ++pos;
                ++digits;
            }
            if (pos < s.size() && isWhitespace(s[pos])) ++pos;
            if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
                value = REPLACEMENT_CHARACTER;
            }
            appendUtf8(out, value);
            return;
        }
        // Any other character is taken literally, its whole UTF-8 sequence copied. The length is
        // clamped to the bytes left, so a sequence cut short at the end is not overrun.
        const size_t length = std::min(sequenceLength(s[pos]), s.size() - pos);
        out.append(s, pos, length);
        pos += length;
    }

    std::string consumeName() {
        std::string name;
        for (;;) {
            const char c = at(0);
            if (has(0) && isIdentChar(c)) {
                name.push_back(c);
                ++pos;
            } else if (validEscape(0)) {
                ++pos;
                consumeEscape(name);
            } else {
                return name;
            }
        }
    }

    void consumeNumber(Token& token) {
        const size_t start = pos;
        // integer stays true only without a decimal point or exponent, so "1.0" and "1e2" are not
        // integers though their values are whole.
        bool integer = true;
        if (at(0) == '+' || at(0) == '-') ++pos;
        while (isDigit(at(0))) ++pos;
        // A point counts only when a digit follows: in "3." the number is 3 and the point becomes
        // its own Delim token.
        if (at(0) == '.' && isDigit(at(1))) {
            integer = false;
            pos += 2;
            while (isDigit(at(0))) ++pos;
        }
        const char e = at(0);
        // An "e" is an exponent only before a digit or a signed digit. In "2em" it is not, and
        // "em" becomes the dimension's unit.
        if ((e == 'e' || e == 'E') &&
            (isDigit(at(1)) || ((at(1) == '+' || at(1) == '-') && isDigit(at(2))))) {
            integer = false;
            pos += isDigit(at(1)) ? 2 : 3;
            while (isDigit(at(0))) ++pos;
        }
        std::string_view repr(s.data() + start, pos - start);
        // std::from_chars rejects a leading "+", so it is removed first; a leading "-" is accepted
        // as is.
        if (!repr.empty() && repr[0] == '+') repr.remove_prefix(1);
        double value = 0;
        auto result = std::from_chars(repr.data(), repr.data() + repr.size(), value);
        // On out of range, from_chars leaves value untouched, hence the strtod fallback; "1e400"
        // thus ends as the largest finite double.
        if (result.ec == std::errc::result_out_of_range) {
            // Beyond double's range: strtod gives zero (or a denormal) for tiny
            // numbers and infinity for huge ones, which is held at the largest value.
            value = std::strtod(std::string(repr).c_str(), nullptr);
            if (std::isinf(value)) {
                value = value < 0 ? -std::numeric_limits<double>::max()
                                  : std::numeric_limits<double>::max();
            }
        }
        token.number = value;
        token.integer = integer;
    }

    void consumeNumeric(Token& token) {
        consumeNumber(token);
        // A name right after the number makes a dimension: "10px" is a Dimension with text "px",
        // "50%" a Percentage, and "3" a Number.
        if (startsIdentifier(0)) {
            token.type = TokenType::Dimension;
            token.text = consumeName();
        } else if (at(0) == '%') {
            ++pos;
            token.type = TokenType::Percentage;
        } else {
            token.type = TokenType::Number;
        }
    }

    void consumeString(Token& token, char quote) {
        token.type = TokenType::String;
        for (;;) {
            if (pos >= s.size()) return;  // EOF: the string ends here
            const char c = s[pos];
            if (c == quote) {
                ++pos;
                return;
            }
            if (c == '\n') {  // the newline is not consumed
                token.type = TokenType::BadString;
                token.text.clear();
                return;
            }
            if (c == '\\') {
                // A backslash as the last byte is dropped. A backslash before a newline joins the
                // lines, dropping both bytes. Any other starts an escape.
                if (!has(1)) {
                    ++pos;
                    continue;
                }
                if (at(1) == '\n') {
                    pos += 2;
                    continue;
                }
                ++pos;
                consumeEscape(token.text);
                continue;
            }
            token.text.push_back(c);
            ++pos;
        }
    }

    // Skips to just past the next ")" or to the end. Escapes are decoded and thrown away so that
    // "\)" does not end the skip.
    void consumeBadUrlRemnants() {
        for (;;) {
            if (pos >= s.size()) return;
            const char c = s[pos];
            if (c == ')') {
                ++pos;
                return;
            }
            if (validEscape(0)) {
                ++pos;
                std::string ignored;
                consumeEscape(ignored);
                continue;
            }
            ++pos;
        }
    }

    // Reads an unquoted url( body, decoding it into token.text. Whitespace may follow the body
    // only right before the ")". "url(a b)", or a quote, "(" or non-printable byte inside, makes a
    // BadUrl, and the rest up to ")" is skipped.
    void consumeUrl(Token& token) {
        token.type = TokenType::Url;
        while (isWhitespace(at(0))) ++pos;
        for (;;) {
            // Reaching the end without a ")" still gives a Url token.
            if (pos >= s.size()) return;
            const char c = s[pos];
            if (c == ')') {
                ++pos;
                return;
            }
            if (isWhitespace(c)) {
                while (isWhitespace(at(0))) ++pos;
                if (pos >= s.size()) return;
                if (at(0) == ')') {
                    ++pos;
                    return;
                }
                consumeBadUrlRemnants();
                token.type = TokenType::BadUrl;
                token.text.clear();
                return;
            }
            if (c == '"' || c == '\'' || c == '(' || isNonPrintable(c)) {
                consumeBadUrlRemnants();
                token.type = TokenType::BadUrl;
                token.text.clear();
                return;
            }
            // A backslash before a newline is not a valid escape and spoils the URL.
            if (c == '\\') {
                if (validEscape(0)) {
                    ++pos;
                    consumeEscape(token.text);
                    continue;
                }
                consumeBadUrlRemnants();
                token.type = TokenType::BadUrl;
                token.text.clear();
                return;
            }
            token.text.push_back(c);
            ++pos;
        }
    }

    void consumeIdentLike(Token& token) {
        std::string name = consumeName();
        // The decoded name is compared ignoring ASCII case, so "URL(" also opens a URL.
        if (equalsIgnoringAsciiCase(name, "url") && at(0) == '(') {
            ++pos;
            // At most one whitespace stays before a quote, so that the quoted
            // form becomes a function with a string argument.
            while (isWhitespace(at(0)) && isWhitespace(at(1))) ++pos;
            // For "url(  'a')" the loop leaves one space and next is the quote, so the result is
            // Function "url" followed by Whitespace and String tokens.
            const char next = isWhitespace(at(0)) ? at(1) : at(0);
            if (next == '"' || next == '\'') {
                token.type = TokenType::Function;
                token.text = std::move(name);
                return;
            }
            consumeUrl(token);
            return;
        }
        // Any other name directly followed by "(" is a function, as with "rgb("; "rgb (" instead
        // gives Ident, Whitespace, LeftParen.
        if (at(0) == '(') {
            ++pos;
            token.type = TokenType::Function;
            token.text = std::move(name);
            return;
        }
        token.type = TokenType::Ident;
        token.text = std::move(name);
    }

    void delim(Token& token, char c) {
        token.type = TokenType::Delim;
        token.delim = c;
        ++pos;
    }

    void consumeToken(Token& token) {
        // Dispatches on the first byte; s[pos] is in range because run stops at the end before
        // calling.
        const char c = s[pos];
        switch (c) {
            case ' ':
            case '\t':
            case '\n':
                token.type = TokenType::Whitespace;
                while (isWhitespace(at(0))) ++pos;
                return;
            case '"':
            case '\'':
                ++pos;
                consumeString(token, c);
                return;
            case '#':
                // A "#" makes a Hash when a name character or escape follows. idHash is set only
                // when the rest could also start an identifier, so "#fff" has it and "#123" does
                // not.
                if ((has(1) && isIdentChar(at(1))) || validEscape(1)) {
                    token.type = TokenType::Hash;
                    token.idHash = startsIdentifier(1);
                    ++pos;
                    token.text = consumeName();
                    return;
                }
                delim(token, c);
                return;
            case '(':
                token.type = TokenType::LeftParen;
                ++pos;
                return;
            case ')':
                token.type = TokenType::RightParen;
                ++pos;
                return;
            case '+':
                if (startsNumber(0)) {
                    consumeNumeric(token);
                    return;
                }
                delim(token, c);
                return;
            case ',':
                token.type = TokenType::Comma;
                ++pos;
                return;
            // For "-" the checks run number first, then "-->", then identifier: "-5" is a number
            // and "-->" a CDC, although "--" would also start an identifier.
            case '-':
                if (startsNumber(0)) {
                    consumeNumeric(token);
                } else if (at(1) == '-' && at(2) == '>') {
                    token.type = TokenType::CDC;
                    pos += 3;
                } else if (startsIdentifier(0)) {
                    consumeIdentLike(token);
                } else {
                    delim(token, c);
                }
                return;
            case '.':
                if (startsNumber(0)) {
                    consumeNumeric(token);
                    return;
                }
                delim(token, c);
                return;
            case ':':
                token.type = TokenType::Colon;
                ++pos;
                return;
            case ';':
                token.type = TokenType::Semicolon;
                ++pos;
                return;
            case '<':
                if (at(1) == '!' && at(2) == '-' && at(3) == '-') {
                    token.type = TokenType::CDO;
                    pos += 4;
                    return;
                }
                delim(token, c);
                return;
            case '@':
                if (startsIdentifier(1)) {
                    token.type = TokenType::AtKeyword;
                    ++pos;
                    token.text = consumeName();
                    return;
                }
                delim(token, c);
                return;
            case '[':
                token.type = TokenType::LeftBracket;
                ++pos;
                return;
            // A valid escape starts an identifier; a backslash before a newline is a lone Delim.
            case '\\':
                if (validEscape(0)) {
                    consumeIdentLike(token);
                    return;
                }
                delim(token, c);
                return;
            case ']':
                token.type = TokenType::RightBracket;
                ++pos;
                return;
            case '{':
                token.type = TokenType::LeftBrace;
                ++pos;
                return;
            case '}':
                token.type = TokenType::RightBrace;
                ++pos;
                return;
            default:
                break;
        }
        // Any byte of 0x80 or more is an identifier start, so non-ASCII text begins an ident-like
        // token.
        if (isDigit(c)) {
            consumeNumeric(token);
        } else if (isIdentStart(c)) {
            consumeIdentLike(token);
        } else {
            delim(token, c);
        }
    }

    const std::string& s;
    size_t pos = 0;
};

}  // namespace

// The normalised text is kept in the result, so the tokens' start and end offsets index into it
// for as long as it lives.
TokenizedCss tokenizeCss(std::string_view css) {
    TokenizedCss result;
    result.source = normalise(css);
    result.tokens = Tokenizer(result.source).run();
    return result;
}

bool opensBlock(TokenType type) {
    return type == TokenType::Function || type == TokenType::LeftParen ||
           type == TokenType::LeftBracket || type == TokenType::LeftBrace;
}

// Function and LeftParen fall to the default and close with RightParen.
TokenType closingTokenFor(TokenType openingType) {
    switch (openingType) {
        case TokenType::LeftBracket:
            return TokenType::RightBracket;
        case TokenType::LeftBrace:
            return TokenType::RightBrace;
        default:
            return TokenType::RightParen;
    }
}

// Folds only ASCII letters; every other byte, each UTF-8 byte included, must match exactly.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string toAsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace htmlcss
