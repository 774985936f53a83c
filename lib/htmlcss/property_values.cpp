/*
 * Checks the tokens of a declaration value against a known property's grammar and writes the
 * accepted value in a normal form, as a list of string pieces. A Reader walks the tokens past
 * whitespace. Each grammar is a Component built from small parsers that push pieces and advance
 * the reader, and attempt rolls both back on failure so that the next alternative starts at the
 * same token. The table generated from property_table.inc gives each known property number its
 * Component. parsePropertyValue first accepts the CSS-wide keywords, then runs the grammar and
 * demands that every token be used. Keywords and units are written in lower case, and numbers go
 * through formatCssNumber.
 */
#include "htmlcss/property_values.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <initializer_list>

#include "htmlcss/color_names.h"
#include "htmlcss/properties.h"

namespace htmlcss {

namespace {

using Pieces = std::vector<std::string>;

// Separators are pieces of their own, pushed between value pieces.
const std::string SPACE = " ";
const std::string COMMA = ", ";

// Walks the component values of a declaration value, passing over whitespace.
class Reader {
  public:
    explicit Reader(std::span<const Token> tokens) : t(tokens) {}

    // Skipping whitespace moves pos for good, so after peek the current token is the one advance
    // steps over; every component calls peek before advance.
    const Token* peek() {
        while (pos < t.size() && t[pos].type == TokenType::Whitespace) ++pos;
        return pos < t.size() ? &t[pos] : nullptr;
    }
    void advance() { ++pos; }
    bool atEnd() { return peek() == nullptr; }
    size_t position() const { return pos; }
    void reset(size_t position) { pos = position; }

    // With a function token next: its arguments, and moves past its ")".
    // False when the function is not closed.
    bool takeFunction(std::span<const Token>& arguments) {
        // Depth rises at each token that opensBlock reports and falls at any closing bracket. The
        // arguments are the tokens strictly between the function token and the closer that brings
        // depth back to zero, and the reader resumes after that closer.
        const Token* token = peek();
        if (token == nullptr || token->type != TokenType::Function) return false;
        int depth = 0;
        for (size_t i = pos; i < t.size(); ++i) {
            if (opensBlock(t[i].type)) {
                ++depth;
            } else if (t[i].type == TokenType::RightParen || t[i].type == TokenType::RightBracket ||
                       t[i].type == TokenType::RightBrace) {
                if (--depth == 0) {
                    arguments = t.subspan(pos + 1, i - pos - 1);
                    pos = i + 1;
                    return true;
                }
            }
        }
        // An unclosed function leaves pos where it was.
        return false;
    }

  private:
    std::span<const Token> t;
    size_t pos = 0;
};

using Component = std::function<bool(Reader&, Pieces&)>;

// Runs a component; on failure the reader and the pieces are as before.
bool attempt(Reader& r, Pieces& pieces, const Component& component) {
    // Records the reader position and piece count so that a failed component leaves no trace;
    // anyOf, anyOrder and repeated depend on this to retry from the same token.
    const size_t position = r.position();
    const size_t count = pieces.size();
    if (component(r, pieces)) return true;
    r.reset(position);
    pieces.resize(count);
    return false;
}

bool isOneOf(std::string_view lowerWord, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), lowerWord) != words.end();
}

bool isLengthUnit(std::string_view unit) {
    static constexpr std::string_view units[] = {
        "px",    "cm",    "mm",    "q",    "in",   "pt",    "pc",    "em",    "rem",   "ex",
        "rex",   "cap",   "rcap",  "ch",   "rch",  "ic",    "ric",   "lh",    "rlh",   "vw",
        "vh",    "vi",    "vb",    "vmin", "vmax", "svw",   "svh",   "svi",   "svb",   "svmin",
        "svmax", "lvw",   "lvh",   "lvi",  "lvb",  "lvmin", "lvmax", "dvw",   "dvh",   "dvi",
        "dvb",   "dvmin", "dvmax", "cqw",  "cqh",  "cqi",   "cqb",   "cqmin", "cqmax",
    };
    return std::find(std::begin(units), std::end(units), unit) != std::end(units);
}

bool isAngleUnit(std::string_view unit) {
    return unit == "deg" || unit == "grad" || unit == "rad" || unit == "turn";
}

enum class Sign { Any, NonNegative };

bool inRange(double value, Sign sign) {
    return sign == Sign::Any || value >= 0;
}

// <number>, optionally an integer, within a range.
Component number(Sign sign, bool integerOnly = false, double min = -HUGE_VAL,
                 double max = HUGE_VAL) {
    // Range checks use the token's parsed value; for example fontWeight passes min 1 and max 1000,
    // so 0 and 1001 fail and 400 gives the piece "400".
    return [=](Reader& r, Pieces& pieces) {
        const Token* token = r.peek();
        if (token == nullptr || token->type != TokenType::Number) return false;
        if (integerOnly && !token->integer) return false;
        if (!inRange(token->number, sign) || token->number < min || token->number > max) {
            return false;
        }
        pieces.push_back(formatCssNumber(token->number));
        r.advance();
        return true;
    };
}

// <length> (with a unitless zero), optionally <percentage> too.
Component length(Sign sign, bool percentage) {
    return [=](Reader& r, Pieces& pieces) {
        const Token* token = r.peek();
        if (token == nullptr) return false;
        if (token->type == TokenType::Dimension) {
            // Units match without regard to case: "10PX" gives the pieces "10" and "px".
            std::string unit = toAsciiLower(token->text);
            if (!isLengthUnit(unit) || !inRange(token->number, sign)) return false;
            pieces.push_back(formatCssNumber(token->number));
            pieces.push_back(std::move(unit));
        } else if (token->type == TokenType::Number) {
            // A bare number is a length only when it is zero; "5" fails, and "0" is written as "0"
            // with no unit.
            if (token->number != 0) return false;
            pieces.push_back("0");
        } else if (token->type == TokenType::Percentage && percentage) {
            if (!inRange(token->number, sign)) return false;
            pieces.push_back(formatCssNumber(token->number));
            pieces.push_back("%");
        } else {
            return false;
        }
        r.advance();
        return true;
    };
}

Component lengthPercentage(Sign sign = Sign::Any) {
    return length(sign, true);
}

Component percentage(Sign sign) {
    return [=](Reader& r, Pieces& pieces) {
        const Token* token = r.peek();
        if (token == nullptr || token->type != TokenType::Percentage) return false;
        if (!inRange(token->number, sign)) return false;
        pieces.push_back(formatCssNumber(token->number));
        pieces.push_back("%");
        r.advance();
        return true;
    };
}

Component angle() {
    return [](Reader& r, Pieces& pieces) {
        const Token* token = r.peek();
        if (token == nullptr) return false;
        // As with lengths, a unitless zero is the only bare number taken as an angle.
        if (token->type == TokenType::Number && token->number == 0) {
            pieces.push_back("0");
        } else if (token->type == TokenType::Dimension) {
            std::string unit = toAsciiLower(token->text);
            if (!isAngleUnit(unit)) return false;
            pieces.push_back(formatCssNumber(token->number));
            pieces.push_back(std::move(unit));
        } else {
            return false;
        }
        r.advance();
        return true;
    };
}

// One identifier out of a fixed set (ASCII case-insensitive), written in lower case.
Component keyword(std::initializer_list<std::string_view> words) {
    // The words are copied into a vector because the initializer_list's array would not outlive
    // this call, while the returned component does.
    std::vector<std::string_view> set(words);
    return [set = std::move(set)](Reader& r, Pieces& pieces) {
        const Token* token = r.peek();
        if (token == nullptr || token->type != TokenType::Ident) return false;
        // The piece is the lower-cased word, so "BOLD" is written "bold".
        std::string word = toAsciiLower(token->text);
        if (std::find(set.begin(), set.end(), word) == set.end()) return false;
        pieces.push_back(std::move(word));
        r.advance();
        return true;
    };
}

Component anyOf(std::vector<Component> alternatives) {
    return [alternatives = std::move(alternatives)](Reader& r, Pieces& pieces) {
        for (const Component& alternative : alternatives) {
            if (attempt(r, pieces, alternative)) return true;
        }
        return false;
    };
}

// Between min and max occurrences of a component, separated by " ".
Component repeated(Component component, size_t min, size_t max) {
    // A component that fails ends the run without consuming anything, and the run succeeds if at
    // least min occurrences were read; "a b c" with max 2 stops after "a b" and leaves "c" to the
    // caller.
    return [=](Reader& r, Pieces& pieces) {
        size_t count = 0;
        while (count < max && !r.atEnd()) {
            Pieces one;
            if (!attempt(r, one, component)) break;
            if (count > 0) pieces.push_back(SPACE);
            pieces.insert(pieces.end(), one.begin(), one.end());
            ++count;
        }
        return count >= min;
    };
}

// "a || b || c": each component at most once, in any order, at least one;
// written in the order the components are given here.
Component anyOrder(std::vector<Component> components) {
    return [components = std::move(components)](Reader& r, Pieces& pieces) {
        std::vector<Pieces> found(components.size());
        std::vector<bool> used(components.size(), false);
        bool progress = true;
        bool any = false;
        // After each match the scan starts again from the first unused component, and it stops
        // when a full pass matches nothing or the tokens run out; tokens left over are for the
        // caller to reject.
        while (progress && !r.atEnd()) {
            progress = false;
            for (size_t i = 0; i < components.size(); ++i) {
                if (used[i]) continue;
                if (attempt(r, found[i], components[i])) {
                    used[i] = true;
                    progress = true;
                    any = true;
                    break;
                }
            }
        }
        if (!any) return false;
        bool first = true;
        // Output follows the components' order, not the source order: for border, "red 1px solid"
        // is written as "1", "px", " ", "solid", " ", "red".
        for (size_t i = 0; i < components.size(); ++i) {
            if (!used[i]) continue;
            if (!first) pieces.push_back(SPACE);
            pieces.insert(pieces.end(), found[i].begin(), found[i].end());
            first = false;
        }
        return true;
    };
}

// ---- colours ----

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool hexColor(const Token& token, Pieces& pieces) {
    const std::string& digits = token.text;
    const size_t n = digits.size();
    // token.text holds the digits after "#"; only the four CSS lengths are accepted.
    if (n != 3 && n != 4 && n != 6 && n != 8) return false;
    if (!std::all_of(digits.begin(), digits.end(), isHexDigit)) return false;
    const std::string lower = toAsciiLower(digits);
    pieces.push_back("#");
    const size_t width = n <= 4 ? 1 : 2;
    // Short forms give one piece per digit and long forms one per pair: "ABC" becomes "#", "a",
    // "b", "c", and "AABBCC" becomes "#", "aa", "bb", "cc".
    for (size_t i = 0; i < n; i += width) pieces.push_back(lower.substr(i, width));
    return true;
}

// Arguments of rgb(), rgba(), hsl() and hsla(), in the legacy comma form or
// the space form with an optional "/ alpha".
bool colorFunction(const std::string& name, std::span<const Token> arguments, Pieces& pieces) {
    const bool hsl = name == "hsl" || name == "hsla";
    Reader r(arguments);
    pieces.push_back(name + "(");
    const Component channel = anyOf({number(Sign::Any), percentage(Sign::Any), keyword({"none"})});
    const Component hue = anyOf({number(Sign::Any), angle(), keyword({"none"})});
    const Component alpha = anyOf({number(Sign::Any), percentage(Sign::Any), keyword({"none"})});

    auto isComma = [&r]() {
        const Token* token = r.peek();
        return token != nullptr && token->type == TokenType::Comma;
    };
    auto isSlash = [&r]() {
        const Token* token = r.peek();
        return token != nullptr && token->type == TokenType::Delim && token->delim == '/';
    };

    // Only hsl and hsla take a hue first; the two later values always use the channel grammar.
    if (!attempt(r, pieces, hsl ? hue : channel)) return false;
    // A comma after the first value selects the legacy form for the rest: "rgb(255, 0, 0)" gives
    // "rgb(", "255", ", ", "0", ", ", "0", ")".
    const bool legacy = isComma();
    for (int i = 0; i < 2; ++i) {
        if (legacy) {
            if (!isComma()) return false;
            r.advance();
            pieces.push_back(COMMA);
        } else {
            pieces.push_back(SPACE);
        }
        if (!attempt(r, pieces, channel)) return false;
    }
    if (legacy && isComma()) {
        r.advance();
        pieces.push_back(COMMA);
        if (!attempt(r, pieces, alpha)) return false;
    } else if (!legacy && isSlash()) {
        r.advance();
        pieces.push_back(" / ");
        if (!attempt(r, pieces, alpha)) return false;
    }
    // Any argument left over, for example a fourth space-separated value, rejects the whole
    // function.
    if (!r.atEnd()) return false;
    pieces.push_back(")");
    return true;
}

bool color(Reader& r, Pieces& pieces) {
    const Token* token = r.peek();
    if (token == nullptr) return false;
    if (token->type == TokenType::Hash) {
        if (!hexColor(*token, pieces)) return false;
        r.advance();
        return true;
    }
    if (token->type == TokenType::Ident) {
        // Named colours and the two special keywords are written in lower case.
        std::string name = toAsciiLower(token->text);
        if (!isColorKeyword(name)) return false;
        pieces.push_back(std::move(name));
        r.advance();
        return true;
    }
    if (token->type == TokenType::Function) {
        const std::string name = toAsciiLower(token->text);
        if (name != "rgb" && name != "rgba" && name != "hsl" && name != "hsla") return false;
        std::span<const Token> arguments;
        // takeFunction runs before the argument check, so the reader has already passed ")" by the
        // time colorFunction accepts or rejects the arguments.
        if (!r.takeFunction(arguments)) return false;
        return colorFunction(name, arguments, pieces);
    }
    return false;
}

// ---- property grammars ----

const std::initializer_list<std::string_view> GLOBAL_KEYWORDS = {"initial", "inherit", "unset",
                                                                 "revert", "revert-layer"};

const std::initializer_list<std::string_view> LINE_STYLES = {
    "none", "hidden", "dotted", "dashed", "solid", "double", "groove", "ridge", "inset", "outset"};

Component lineWidth() {
    return anyOf({length(Sign::NonNegative, false), keyword({"thin", "medium", "thick"})});
}

Component border() {
    return anyOrder({lineWidth(), keyword(LINE_STYLES), Component(color)});
}

Component sizeValue(std::string_view automatic) {
    // width and height: auto | <length-percentage [0,inf]> | the intrinsic
    // sizes | fit-content(<length-percentage>); max-* use "none" for auto.
    const std::string autoWord(automatic);
    return [autoWord](Reader& r, Pieces& pieces) {
        const Token* token = r.peek();
        if (token == nullptr) return false;
        if (token->type == TokenType::Function) {
            if (!equalsIgnoringAsciiCase(token->text, "fit-content")) return false;
            std::span<const Token> arguments;
            if (!r.takeFunction(arguments)) return false;
            Reader inner(arguments);
            pieces.push_back("fit-content(");
            // Only one non-negative length or percentage may stand inside: "fit-content(50%)"
            // gives "fit-content(", "50", "%", ")".
            if (!attempt(inner, pieces, lengthPercentage(Sign::NonNegative)) || !inner.atEnd()) {
                return false;
            }
            pieces.push_back(")");
            return true;
        }
        return attempt(r, pieces,
                       anyOf({lengthPercentage(Sign::NonNegative),
                              keyword({autoWord, "min-content", "max-content", "fit-content"})}));
    };
}

Component insetValue() {
    return anyOf({lengthPercentage(), keyword({"auto"})});
}

Component flexValue() {
    return [](Reader& r, Pieces& pieces) {
        // A single keyword is the whole value; parsePropertyValue then rejects anything after it.
        if (attempt(r, pieces, keyword({"none", "auto", "content"}))) return true;
        const Component grow = number(Sign::NonNegative);
        const Component basis =
            anyOf({length(Sign::NonNegative, true),
                   keyword({"auto", "content", "min-content", "max-content", "fit-content"})});
        Pieces numbers;
        Pieces basisPieces;
        auto readNumbers = [&]() {
            if (!attempt(r, numbers, grow)) return false;
            Pieces shrink;
            // A second number, when present, is the shrink factor and is joined to the grow factor
            // by a space.
            if (attempt(r, shrink, grow)) {
                numbers.push_back(SPACE);
                numbers.insert(numbers.end(), shrink.begin(), shrink.end());
            }
            return true;
        };
        // Numbers first and then an optional basis, or a basis and then optional numbers; either
        // way numbers are written first, so "10px 2" becomes "2", " ", "10", "px".
        if (readNumbers()) {
            attempt(r, basisPieces, basis);
        } else if (attempt(r, basisPieces, basis)) {
            readNumbers();
        } else {
            return false;
        }
        pieces.insert(pieces.end(), numbers.begin(), numbers.end());
        if (!numbers.empty() && !basisPieces.empty()) pieces.push_back(SPACE);
        pieces.insert(pieces.end(), basisPieces.begin(), basisPieces.end());
        return true;
    };
}

const std::initializer_list<std::string_view> GENERIC_FAMILIES = {
    "serif",         "sans-serif",   "monospace",  "cursive", "fantasy", "system-ui", "ui-serif",
    "ui-sans-serif", "ui-monospace", "ui-rounded", "math",    "emoji",   "fangsong"};

// A list of families: each a string (written without its quotes) or a run of
// identifiers (joined by one space), separated by ", ".
bool fontFamily(Reader& r, Pieces& pieces) {
    bool first = true;
    for (;;) {
        const Token* token = r.peek();
        // An empty value, or a comma with nothing after it, fails.
        if (token == nullptr) return false;
        if (!first) pieces.push_back(COMMA);
        if (token->type == TokenType::String) {
            pieces.push_back(token->text);
            r.advance();
        } else if (token->type == TokenType::Ident) {
            std::string family;
            size_t words = 0;
            while ((token = r.peek()) != nullptr && token->type == TokenType::Ident) {
                const std::string lower = toAsciiLower(token->text);
                // An unquoted family may not contain a CSS-wide keyword or "default" anywhere in
                // its run of identifiers.
                if (isOneOf(lower, GLOBAL_KEYWORDS) || lower == "default") return false;
                if (words > 0) family += ' ';
                family += token->text;
                ++words;
                r.advance();
            }
            // Only a one-word generic name is lower-cased; other names keep their case: "Times New
            // Roman, Serif" gives "Times New Roman", ", ", "serif".
            if (words == 1 && isOneOf(toAsciiLower(family), GENERIC_FAMILIES)) {
                family = toAsciiLower(family);
            }
            pieces.push_back(std::move(family));
        } else {
            return false;
        }
        first = false;
        token = r.peek();
        if (token == nullptr) return true;
        if (token->type != TokenType::Comma) return false;
        r.advance();
    }
}

const std::initializer_list<std::string_view> DISPLAY_SINGLE = {
    "none",
    "contents",
    "block",
    "inline",
    "run-in",
    "flow",
    "flow-root",
    "table",
    "flex",
    "grid",
    "ruby",
    "list-item",
    "inline-block",
    "inline-table",
    "inline-flex",
    "inline-grid",
    "inline-list-item",
    "table-row-group",
    "table-header-group",
    "table-footer-group",
    "table-row",
    "table-cell",
    "table-column-group",
    "table-column",
    "table-caption",
    "ruby-base",
    "ruby-text",
    "ruby-base-container",
    "ruby-text-container",
    "-webkit-box",
    "-webkit-inline-box",
    "-webkit-flex",
    "-webkit-inline-flex",
    "-ms-flexbox",
    "-ms-inline-flexbox",
};

// One keyword, or the multi-keyword form: an outer, an inner and "list-item".
bool display(Reader& r, Pieces& pieces) {
    const Component outer = keyword({"block", "inline", "run-in"});
    const Component inner = keyword({"flow", "flow-root", "table", "flex", "grid", "ruby"});
    const Component listItem = keyword({"list-item"});
    const size_t start = r.position();
    const size_t count = pieces.size();
    // The single keyword must be the entire value. "inline flex" matches "inline" but not at the
    // end, so it is reparsed as multiple keywords, and "flex inline" is written "inline flex".
    if (attempt(r, pieces, keyword(DISPLAY_SINGLE)) && r.atEnd()) return true;
    r.reset(start);
    pieces.resize(count);
    return anyOrder({outer, inner, listItem})(r, pieces);
}

const std::initializer_list<std::string_view> SELF_POSITIONS = {
    "center", "start", "end", "self-start", "self-end", "flex-start", "flex-end", "left", "right"};
const std::initializer_list<std::string_view> CONTENT_POSITIONS = {
    "center", "start", "end", "flex-start", "flex-end", "left", "right"};
const std::initializer_list<std::string_view> CONTENT_DISTRIBUTIONS = {
    "space-between", "space-around", "space-evenly", "stretch"};

Component baselinePosition() {
    return [](Reader& r, Pieces& pieces) {
        if (attempt(r, pieces, keyword({"baseline"}))) return true;
        // "first" or "last" must be followed by "baseline", as in "last baseline".
        if (!attempt(r, pieces, keyword({"first", "last"}))) return false;
        pieces.push_back(SPACE);
        return attempt(r, pieces, keyword({"baseline"}));
    };
}

// [<overflow-position>]? <position>
Component overflowPosition(std::initializer_list<std::string_view> positions) {
    std::vector<std::string_view> set(positions);
    // The position words are copied for the same lifetime reason as in keyword, and matched the
    // same way.
    return [set](Reader& r, Pieces& pieces) {
        Component position = [set](Reader& rr, Pieces& pp) {
            const Token* token = rr.peek();
            if (token == nullptr || token->type != TokenType::Ident) return false;
            std::string word = toAsciiLower(token->text);
            if (std::find(set.begin(), set.end(), word) == set.end()) return false;
            pp.push_back(std::move(word));
            rr.advance();
            return true;
        };
        // An overflow keyword must be followed by a position: "unsafe center" gives "unsafe", " ",
        // "center".
        if (attempt(r, pieces, keyword({"safe", "unsafe"}))) {
            pieces.push_back(SPACE);
            return attempt(r, pieces, position);
        }
        return attempt(r, pieces, position);
    };
}

Component fontSize() {
    return anyOf({keyword({"xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large",
                           "xxx-large", "larger", "smaller", "math"}),
                  lengthPercentage(Sign::NonNegative)});
}

Component fontWeight() {
    return anyOf({keyword({"normal", "bold", "bolder", "lighter"}),
                  number(Sign::NonNegative, false, 1, 1000)});
}

Component fontStyle() {
    return [](Reader& r, Pieces& pieces) {
        if (attempt(r, pieces, keyword({"normal", "italic"}))) return true;
        if (!attempt(r, pieces, keyword({"oblique"}))) return false;
        Pieces slant;
        // The angle after "oblique" is optional; "oblique 10deg" gives "oblique", " ", "10",
        // "deg".
        if (attempt(r, slant, angle())) {
            pieces.push_back(SPACE);
            pieces.insert(pieces.end(), slant.begin(), slant.end());
        }
        return true;
    };
}

Component textDecorationLine() {
    return anyOf({keyword({"none"}), anyOrder({keyword({"underline"}), keyword({"overline"}),
                                               keyword({"line-through"}), keyword({"blink"})})});
}

Component textDecorationStyle() {
    return keyword({"solid", "double", "dotted", "dashed", "wavy"});
}

// "none", "all", or "digits" with an optional count of 2 to 4.
bool textCombineUpright(Reader& r, Pieces& pieces) {
    if (attempt(r, pieces, keyword({"none", "all"}))) return true;
    if (!attempt(r, pieces, keyword({"digits"}))) return false;
    Pieces digits;
    // A count outside 2 to 4 is left unread: "digits 5" parses "digits", and the leftover "5" then
    // makes parsePropertyValue fail.
    if (attempt(r, digits, number(Sign::NonNegative, true, 2, 4))) {
        pieces.push_back(SPACE);
        pieces.insert(pieces.end(), digits.begin(), digits.end());
    }
    return true;
}

// One end of text-overflow: a string (written without its quotes), "clip" or
// "ellipsis".
bool textOverflowSide(Reader& r, Pieces& pieces) {
    const Token* token = r.peek();
    if (token != nullptr && token->type == TokenType::String) {
        // A String token's text is written without its quotes.
        pieces.push_back(token->text);
        r.advance();
        return true;
    }
    return attempt(r, pieces, keyword({"clip", "ellipsis"}));
}

// Each known property's grammar, at its number; empty below the first.
const std::vector<Component>& grammars() {
    static const std::vector<Component> table = [] {
        // 103 slots indexed by property number; slots 0 and 1 stay as empty Components, which
        // parsePropertyValue checks before calling.
        std::vector<Component> all(PROPERTY_FIRST_CUSTOM_NAME);
#define HTMLCSS_PROPERTY(number, constant, name, grammar) all[number] = grammar;
#include "htmlcss/property_table.inc"
#undef HTMLCSS_PROPERTY
        return all;
    }();
    return table;
}

}  // namespace

std::string formatCssNumber(double value) {
    // Zero, negative zero, NaN and infinities are all written as "0".
    if (value == 0 || !std::isfinite(value)) return "0";
    char buffer[400];
    // Fixed notation without an exponent: 1.5 gives "1.5" and 1e20 gives a 21-digit integer. The
    // buffer holds the longest fixed form of a finite double.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc()) return "0";
    return std::string(buffer, result.ptr);
}

bool isColorKeyword(std::string_view name) {
    const std::string lower = toAsciiLower(name);
    return lower == "transparent" || lower == "currentcolor" || findNamedColor(lower) != nullptr;
}

bool parsePropertyValue(uint32_t property, std::span<const Token> value,
                        std::vector<std::string>& pieces) {
    // Only known numbers have a grammar; custom properties and PROPERTY_NONE are rejected here.
    if (property < PROPERTY_FIRST_KNOWN || property >= PROPERTY_FIRST_CUSTOM_NAME) return false;
    Reader r(value);
    const Token* first = r.peek();
    if (first == nullptr) return false;
    // The CSS-wide keywords are valid for every property.
    if (first->type == TokenType::Ident) {
        std::string word = toAsciiLower(first->text);
        // A CSS-wide keyword must stand alone: "inherit" gives "inherit", while "inherit red"
        // fails.
        if (isOneOf(word, GLOBAL_KEYWORDS)) {
            r.advance();
            if (!r.atEnd()) return false;
            pieces.push_back(std::move(word));
            return true;
        }
    }
    const Component& grammar = grammars()[property];
    if (!grammar || !grammar(r, pieces)) return false;
    // The grammar may stop before the last token, for example when anyOrder or an optional part is
    // left unmatched, so the value is accepted only once all tokens are used.
    return r.atEnd();
}

}  // namespace htmlcss
