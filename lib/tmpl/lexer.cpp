/*
 * Splits template text into tokens that hold byte ranges into it. These are runs of plain text
 * and, for each expression, statement or line statement, its opener, the names, numbers, strings
 * and operators inside, and its close; comments yield no tokens. run jumps between bytes that can
 * start an opener and lets identify pick the form. It cuts the text before the opener by the
 * opener's left strip, then lexes the block, whose close applies the right strip or trimBlocks.
 * The cursor pos is shared by all steps, and the list ends with one Eof token at the end of the
 * text.
 */
#include "tmpl/lexer.h"

#include <algorithm>

#include "tmpl/error.h"

namespace tmpl::detail {
namespace {

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Names are ASCII letters, digits, '_', '@', '$' and any byte of a multi-byte
// UTF-8 character, so that data keys in other scripts can be named directly.
bool isNameStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '@' || c == '$' ||
           c >= 0x80;
}

bool isNameChar(unsigned char c) {
    return isNameStart(c) || isDigit(c);
}

// Newlines count as blanks, so a forced strip crosses line ends.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Holds a view of the source and a reference to the config, both of which must outlive run. pos is
// the one cursor that run, lexBody and the scanners advance in turn.
class Lexer {
  public:
    Lexer(std::string_view source, const LexerConfig& config) : src(source), cfg(config) {}

    std::vector<Token> run() {
        // openChars holds each distinct first byte of the openers, so one find_first_of finds the
        // next candidate: the defaults "{{", "{%", "{#" and "##" give "{#". An empty opener adds
        // nothing.
        std::string openChars;
        for (const std::string* open :
             {&cfg.expressionOpen, &cfg.statementOpen, &cfg.commentOpen, &cfg.lineStatement}) {
            if (!open->empty() && openChars.find((*open)[0]) == std::string::npos) {
                openChars += (*open)[0];
            }
        }
        size_t textStart = 0;
        bool more = true;
        while (more) {
            // With no openers at all, the whole source becomes one text token.
            const size_t at =
                openChars.empty() ? std::string_view::npos : src.find_first_of(openChars, pos);
            if (at == std::string_view::npos) {
                addText(textStart, src.size());
                break;
            }
            Opener opener = identify(at);
            // A candidate byte that starts no opener, such as a lone "{", stays in the current
            // text run: textStart is kept and the search resumes one byte later.
            if (opener.kind == OpenKind::None) {
                pos = at + 1;
                continue;
            }
            // The text run ends where the opener's left strip leaves it; textStart moves to pos
            // once the block or comment is done, after any right strip.
            addText(textStart, stripBefore(textStart, at, opener.strip));
            pos = at + opener.length;
            switch (opener.kind) {
                case OpenKind::Comment:
                    skipComment(at);
                    break;
                case OpenKind::Expression:
                    push(TokenKind::ExpressionOpen, at, pos);
                    // lexBody returns false when the text ends before a close. The loop then stops
                    // without an error, and the parser meets Eof instead of a close.
                    more = lexBody(Body::Expression);
                    break;
                case OpenKind::Statement:
                    push(TokenKind::StatementOpen, at, pos);
                    more = lexBody(Body::Statement);
                    break;
                case OpenKind::Line:
                    push(TokenKind::LineStatementOpen, at, pos);
                    more = lexBody(Body::Line);
                    break;
                case OpenKind::None:
                    break;
            }
            textStart = pos;
        }
        push(TokenKind::Eof, src.size(), src.size());
        return std::move(tokens);
    }

  private:
    enum class OpenKind { None, Expression, Statement, Comment, Line };
    enum class Strip { None, Force, LineStart };
    enum class Body { Expression, Statement, Line };

    struct Opener {
        OpenKind kind = OpenKind::None;
        size_t length = 0;
        Strip strip = Strip::None;
    };

    // An empty prefix never matches, which keeps empty delimiter forms, such as a turned-off line
    // statement, from firing.
    bool startsWith(size_t at, std::string_view prefix) const {
        return !prefix.empty() && src.size() - at >= prefix.size() &&
               src.compare(at, prefix.size(), prefix) == 0;
    }

    // The longer forms are tried before the plain opener of each kind, and "+" before "-" for
    // statements. Expressions get no left strip unless forced, while plain statements and comments
    // follow lstripBlocks. A line statement opens only at the start of the text or right after a
    // newline.
    Opener identify(size_t at) const {
        const Strip blockStrip = cfg.lstripBlocks ? Strip::LineStart : Strip::None;
        if (startsWith(at, cfg.expressionOpen)) {
            if (startsWith(at, cfg.expressionOpenForceLstrip)) {
                return {OpenKind::Expression, cfg.expressionOpenForceLstrip.size(), Strip::Force};
            }
            return {OpenKind::Expression, cfg.expressionOpen.size(), Strip::None};
        }
        if (startsWith(at, cfg.statementOpen)) {
            if (startsWith(at, cfg.statementOpenNoLstrip)) {
                return {OpenKind::Statement, cfg.statementOpenNoLstrip.size(), Strip::None};
            }
            if (startsWith(at, cfg.statementOpenForceLstrip)) {
                return {OpenKind::Statement, cfg.statementOpenForceLstrip.size(), Strip::Force};
            }
            return {OpenKind::Statement, cfg.statementOpen.size(), blockStrip};
        }
        if (startsWith(at, cfg.commentOpen)) {
            if (startsWith(at, cfg.commentOpenForceLstrip)) {
                return {OpenKind::Comment, cfg.commentOpenForceLstrip.size(), Strip::Force};
            }
            return {OpenKind::Comment, cfg.commentOpen.size(), blockStrip};
        }
        if ((at == 0 || src[at - 1] == '\n') && startsWith(at, cfg.lineStatement)) {
            return {OpenKind::Line, cfg.lineStatement.size(), Strip::None};
        }
        return {};
    }

    // End of the text run [start, end) once the opener's left strip is applied.
    size_t stripBefore(size_t start, size_t end, Strip strip) const {
        // Force drops every blank back to the run's start, newlines included. LineStart drops only
        // spaces and tabs, and only when they reach a line start: "a\n  {%" keeps "a\n", but "a
        // {%" and "%}  {%" keep their spaces.
        if (strip == Strip::Force) {
            while (end > start && isBlank(src[end - 1])) --end;
        } else if (strip == Strip::LineStart) {
            size_t at = end;
            while (at > start && (src[at - 1] == ' ' || src[at - 1] == '\t')) --at;
            if (at == 0 || src[at - 1] == '\n') end = at;
        }
        return end;
    }

    void addText(size_t start, size_t end) {
        if (end > start) push(TokenKind::Text, start, end);
    }

    void push(TokenKind kind, size_t start, size_t end) {
        tokens.push_back({kind, static_cast<uint32_t>(start), static_cast<uint32_t>(end)});
    }

    void skipAllBlanks() {
        while (pos < src.size() && isBlank(src[pos])) ++pos;
    }

    // Only one line end is removed, "\n" or "\r\n"; a second blank line stays in the text.
    void skipOneNewline() {
        if (startsWith(pos, "\n")) {
            pos += 1;
        } else if (startsWith(pos, "\r\n")) {
            pos += 2;
        }
    }

    // True when the close delimiter found at `at` is the right-stripping form,
    // whose extra characters must then lie inside the block.
    bool isForcedClose(size_t bodyStart, size_t at, const std::string& close,
                       const std::string& forced) const {
        // The "-" must lie after the body starts. In "{#-#}" the "-" belongs to the forced opener,
        // so the "#}" found at the body's start is a plain close.
        if (forced.size() <= close.size()) return false;
        const size_t extra = forced.size() - close.size();
        return at >= bodyStart + extra && startsWith(at - extra, forced);
    }

    // Comments do not nest: the first close ends one, and a missing close is reported at the
    // opener's place.
    void skipComment(size_t openAt) {
        const size_t bodyStart = pos;
        const size_t at = cfg.commentClose.empty() ? std::string_view::npos
                                                   : src.find(cfg.commentClose, bodyStart);
        if (at == std::string_view::npos) {
            throwError("parser_error", "expected comment close, got '<eof>'", src,
                       static_cast<uint32_t>(openAt));
        }
        pos = at + cfg.commentClose.size();
        // A forced close drops all following blanks; otherwise trimBlocks drops one newline.
        if (isForcedClose(bodyStart, at, cfg.commentClose, cfg.commentCloseForceRstrip)) {
            skipAllBlanks();
        } else if (cfg.trimBlocks) {
            skipOneNewline();
        }
    }

    // Lexes the inside of an expression or statement up to and including its
    // close. False when the text ends first.
    bool lexBody(Body body) {
        // minusIsOperator is set after anything that can end an operand, so a following "-" is
        // subtraction rather than the sign of a number. afterDot lets a name after "." start with
        // a digit, and braceDepth counts open object literals.
        const std::string& close =
            body == Body::Expression ? cfg.expressionClose : cfg.statementClose;
        const std::string& forced = body == Body::Expression ? cfg.expressionCloseForceRstrip
                                                             : cfg.statementCloseForceRstrip;
        const TokenKind closeKind =
            body == Body::Expression ? TokenKind::ExpressionClose : TokenKind::StatementClose;
        int braceDepth = 0;
        bool minusIsOperator = false;
        bool afterDot = false;
        for (;;) {
            // In a line statement the newline is not skipped as a blank, because it is the close.
            while (pos < src.size() && isBlank(src[pos]) &&
                   !(body == Body::Line && src[pos] == '\n')) {
                ++pos;
            }
            if (pos >= src.size()) return false;
            const auto c = static_cast<unsigned char>(src[pos]);
            // A line statement ends only at a newline, so "%}" inside it is lexed as ordinary
            // tokens. A line statement that runs to the end of the text returns false.
            if (body == Body::Line) {
                if (c == '\n') {
                    push(TokenKind::LineStatementClose, pos, pos + 1);
                    ++pos;
                    return true;
                }
            } else if (braceDepth == 0 || c != '}') {
                // An object literal's "}" is not taken for the start of "}}".
                if (startsWith(pos, forced)) {
                    // The forced form is tried first and drops all blanks after it, newlines
                    // included. A plain close trims one newline only after a statement, and only
                    // under trimBlocks.
                    push(closeKind, pos, pos + forced.size());
                    pos += forced.size();
                    skipAllBlanks();
                    return true;
                }
                if (startsWith(pos, close)) {
                    push(closeKind, pos, pos + close.size());
                    pos += close.size();
                    if (body == Body::Statement && cfg.trimBlocks) skipOneNewline();
                    return true;
                }
            }
            const size_t start = pos;
            // For example, in "items[0].1" the "." sets afterDot, so "1" is lexed as a name, not a
            // number.
            if (afterDot ? isNameChar(c) : isNameStart(c)) {
                scanName();
                push(TokenKind::Id, start, pos);
                minusIsOperator = true;
                afterDot = false;
                continue;
            }
            afterDot = false;
            // For example, in "a -1" the name sets minusIsOperator, giving Minus and then Number
            // "1". In "(-1" and "a - -1" the "(" or the first "-" clears it, so "-1" is one
            // Number.
            if (isDigit(c) || (c == '-' && !minusIsOperator && pos + 1 < src.size() &&
                               isDigit(static_cast<unsigned char>(src[pos + 1])))) {
                scanNumber();
                push(TokenKind::Number, start, pos);
                minusIsOperator = true;
                continue;
            }
            if (c == '"') {
                scanString();
                push(TokenKind::String, start, pos);
                minusIsOperator = true;
                continue;
            }
            // A byte not listed, and "!" without "=", becomes a one-byte Unknown token for the
            // parser to refuse.
            TokenKind kind = TokenKind::Unknown;
            size_t length = 1;
            minusIsOperator = false;
            switch (c) {
                case '+':
                    kind = TokenKind::Plus;
                    break;
                case '-':
                    kind = TokenKind::Minus;
                    break;
                case '*':
                    kind = TokenKind::Times;
                    break;
                case '/':
                    kind = TokenKind::Slash;
                    break;
                case '%':
                    kind = TokenKind::Percent;
                    break;
                case '^':
                    kind = TokenKind::Caret;
                    break;
                case ',':
                    kind = TokenKind::Comma;
                    break;
                case ':':
                    kind = TokenKind::Colon;
                    break;
                case '(':
                    kind = TokenKind::LeftParen;
                    break;
                case '[':
                    kind = TokenKind::LeftBracket;
                    break;
                case '.':
                    kind = TokenKind::Dot;
                    afterDot = true;
                    break;
                case ')':
                    kind = TokenKind::RightParen;
                    minusIsOperator = true;
                    break;
                case ']':
                    kind = TokenKind::RightBracket;
                    minusIsOperator = true;
                    break;
                case '{':
                    kind = TokenKind::LeftBrace;
                    ++braceDepth;
                    break;
                case '}':
                    kind = TokenKind::RightBrace;
                    if (braceDepth > 0) --braceDepth;
                    minusIsOperator = true;
                    break;
                case '=':
                    kind = startsWith(pos, "==") ? TokenKind::Equal : TokenKind::Assign;
                    break;
                case '!':
                    if (startsWith(pos, "!=")) kind = TokenKind::NotEqual;
                    break;
                case '<':
                    kind = startsWith(pos, "<=") ? TokenKind::LessEqual : TokenKind::Less;
                    break;
                case '>':
                    kind = startsWith(pos, ">=") ? TokenKind::GreaterEqual : TokenKind::Greater;
                    break;
                default:
                    break;
            }
            if (kind == TokenKind::Equal || kind == TokenKind::NotEqual ||
                kind == TokenKind::LessEqual || kind == TokenKind::GreaterEqual) {
                length = 2;
            }
            push(kind, start, start + length);
            pos += length;
        }
    }

    // A name may hold '-' and '.' between name characters: "a.b.0", "x-y".
    void scanName() {
        // Because "-" joins name characters, "x-y" is one name, and subtraction needs a space or a
        // non-name byte, as in "x - y". A trailing "a." or "a-" stops before the punctuation.
        ++pos;
        while (pos < src.size()) {
            const auto c = static_cast<unsigned char>(src[pos]);
            if (isNameChar(c)) {
                ++pos;
            } else if ((c == '-' || c == '.') && pos + 1 < src.size() &&
                       isNameChar(static_cast<unsigned char>(src[pos + 1]))) {
                ++pos;
            } else {
                break;
            }
        }
    }

    // Permissive on purpose: the JSON parser judges the literal afterwards.
    void scanNumber() {
        // For example, "1.2.3" and "1e5e" are each taken whole. A sign is taken only right after
        // "e" or "E", so "1e-5" is one token while "1-5" becomes Number, Minus and Number.
        if (src[pos] == '-') ++pos;
        while (pos < src.size()) {
            const char c = src[pos];
            const bool exponentSign =
                (c == '+' || c == '-') && (src[pos - 1] == 'e' || src[pos - 1] == 'E');
            if (isDigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E' ||
                exponentSign) {
                ++pos;
            } else {
                break;
            }
        }
    }

    // Up to the closing quote; an unterminated literal stops at the end of
    // its line and is left for the JSON parser to refuse.
    void scanString() {
        // A backslash skips the byte after it, so \" does not end the string. Stopping at a
        // newline leaves the newline for the next token, which a line statement needs as its
        // close.
        ++pos;
        while (pos < src.size()) {
            const char c = src[pos];
            if (c == '\\') {
                pos = std::min(pos + 2, src.size());
            } else if (c == '"') {
                ++pos;
                return;
            } else if (c == '\n') {
                return;
            } else {
                ++pos;
            }
        }
    }

    std::string_view src;
    const LexerConfig& cfg;
    size_t pos = 0;
    std::vector<Token> tokens;
};

}  // namespace

std::vector<Token> tokenize(std::string_view source, const LexerConfig& config) {
    return Lexer(source, config).run();
}

// Used in messages: text, the end of the text and a line statement's end have fixed names, and
// other tokens give their source bytes, such as "}}".
std::string describe(const Token& token, std::string_view source) {
    switch (token.kind) {
        case TokenKind::Text:
            return "<text>";
        case TokenKind::Eof:
            return "<eof>";
        case TokenKind::LineStatementClose:
            return "<eol>";
        default:
            return std::string(source.substr(token.start, token.end - token.start));
    }
}

}  // namespace tmpl::detail
