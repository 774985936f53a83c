/*
 * Parses selector tokens into compiled complex selectors and matches them against element nodes.
 * parseSelectorList trims the outer whitespace and hands the tokens to SelectorParser. Its
 * parseList, parseComplex and parseCompound calls read the text left to right, and bracket and
 * function contents are read by nested parsers over subspans. Each ComplexSelector stores its
 * compounds subject first, with its specificity and up to four ancestor hashes. matchesSelector
 * uses those hashes to reject quickly against the element's ancestor filter, then matchFrom walks
 * right to left through parents and previous siblings, relying on position indexes kept on each
 * Node.
 */
#include "htmlcss/selectors.h"

#include <algorithm>
#include <charconv>
#include <climits>

#include "htmlcss/node.h"
#include "htmlcss/tags.h"

namespace htmlcss {

namespace {

// Limits that keep matching cheap and bounded on hostile style sheets: no real
// selector comes near them.
constexpr size_t MAX_COMPOUNDS = 64;
// Bounds the recursion of nested :not()/:is()-style arguments, since each level builds a new
// SelectorParser one nesting deeper.
constexpr int MAX_ARGUMENT_NESTING = 8;

// Caps a specificity part at 1023 so it fits the 10 bits packed() gives it; 2000 ids pack as 1023
// and cannot carry into the neighbouring field.
uint32_t clampPart(uint32_t value) {
    return std::min<uint32_t>(value, 1023);
}

// Recursive-descent parser over a token span with a cursor; nested instances read attribute
// brackets and function arguments, sharing source so token offsets still index the original text.
class SelectorParser {
  public:
    SelectorParser(std::span<const Token> tokens, std::string_view source, int nesting)
        : t(tokens), source(source), nesting(nesting) {}

    // Every complex selector must be followed by the end or a comma; an empty entry ("a,,b", "a,")
    // fails because parseCompound reports nothing read. On failure out may already hold earlier
    // selectors.
    bool parseList(std::vector<ComplexSelector>& out) {
        for (;;) {
            skipWhitespace();
            ComplexSelector selector;
            if (!parseComplex(selector)) return false;
            out.push_back(std::move(selector));
            skipWhitespace();
            if (atEnd()) return true;
            if (t[pos].type != TokenType::Comma) return false;
            ++pos;
        }
    }

    // A comma-separated list of compound selectors (the arguments of :not()).
    bool parseCompoundList(std::vector<CompoundSelector>& out, Specificity& maxSpecificity) {
        for (;;) {
            skipWhitespace();
            CompoundSelector compound;
            Specificity specificity;
            if (!parseCompound(compound, specificity)) return false;
            // Keeps only the largest argument's specificity, compared by packed value, so
            // ":not(#a, .b)" contributes one id rather than the sum.
            if (specificity.packed() > maxSpecificity.packed()) maxSpecificity = specificity;
            out.push_back(std::move(compound));
            skipWhitespace();
            if (atEnd()) return true;
            if (t[pos].type != TokenType::Comma) return false;
            ++pos;
        }
    }

  private:
    bool atEnd() const { return pos >= t.size(); }
    void skipWhitespace() {
        while (!atEnd() && t[pos].type == TokenType::Whitespace) ++pos;
    }
    bool isDelim(size_t index, char c) const {
        return index < t.size() && t[index].type == TokenType::Delim && t[index].delim == c;
    }
    // Index of the token that closes the block or function opened at index.
    size_t matchingClose(size_t index) const {
        // Any closing paren, bracket or brace lowers the depth regardless of which kind opened the
        // block; index must point at an opener, and an unbalanced block yields t.size(), which
        // callers treat as failure.
        int depth = 0;
        for (size_t i = index; i < t.size(); ++i) {
            if (opensBlock(t[i].type)) {
                ++depth;
            } else if (t[i].type == TokenType::RightParen || t[i].type == TokenType::RightBracket ||
                       t[i].type == TokenType::RightBrace) {
                if (--depth == 0) return i;
            }
        }
        return t.size();
    }

    // Reads compounds and the combinators between them left to right, then reverses both so
    // compounds[0] is the subject and combinators[i] links compounds[i] to compounds[i + 1]. For
    // "ul > li a" the result is compounds [a, li, ul], combinators [Descendant, Child].
    // Specificity is the sum over all compounds.
    bool parseComplex(ComplexSelector& selector) {
        std::vector<CompoundSelector> compounds;
        std::vector<Combinator> combinators;
        Specificity total;
        for (;;) {
            CompoundSelector compound;
            Specificity specificity;
            if (!parseCompound(compound, specificity)) return false;
            total.ids += specificity.ids;
            total.classes += specificity.classes;
            total.types += specificity.types;
            compounds.push_back(std::move(compound));
            // Exceeding the cap rejects the whole selector rather than truncating it.
            if (compounds.size() > MAX_COMPOUNDS) return false;

            const size_t before = pos;
            skipWhitespace();
            // Whitespace is the only evidence of a descendant combinator, so it is measured before
            // the lookahead; "a$" with no whitespace and no combinator fails at the else branch
            // below.
            const bool sawWhitespace = pos != before;
            if (atEnd() || t[pos].type == TokenType::Comma) break;
            Combinator combinator = Combinator::Descendant;
            if (isDelim(pos, '>')) {
                combinator = Combinator::Child;
            } else if (isDelim(pos, '+')) {
                combinator = Combinator::NextSibling;
            } else if (isDelim(pos, '~')) {
                combinator = Combinator::SubsequentSibling;
            } else if (!sawWhitespace) {
                return false;
            }
            // Explicit combinators still need their delimiter and any whitespace after it
            // consumed; for a descendant the whitespace was already skipped.
            if (combinator != Combinator::Descendant) {
                ++pos;
                skipWhitespace();
            }
            // A dangling combinator such as "a >" leaves nothing to parse and fails.
            if (atEnd()) return false;
            combinators.push_back(combinator);
        }
        std::reverse(compounds.begin(), compounds.end());
        std::reverse(combinators.begin(), combinators.end());
        selector.compounds = std::move(compounds);
        selector.combinators = std::move(combinators);
        selector.specificity = total;
        // Must run after the reversal, since it reads combinators[i - 1] as the step from
        // compounds[i - 1] to compounds[i].
        collectAncestorHashes(selector);
        return true;
    }

    // A compound reached by a step up (child or descendant combinator) is an
    // ancestor of the subject, whatever the combinators further right: the
    // ancestors of a sibling are those of the element itself.
    static void collectAncestorHashes(ComplexSelector& selector) {
        // Hashes come from compounds nearest the subject first and stop at four. The '#', '.' and
        // 't' prefixes keep an id, class and type of the same name apart; attribute and
        // pseudo-class parts add none. In "a b + c" only b is hashed, because a is reached from b
        // by a sibling step.
        constexpr size_t MAX_HASHES = 4;
        for (size_t i = 1; i < selector.compounds.size(); ++i) {
            const Combinator step = selector.combinators[i - 1];
            if (step != Combinator::Child && step != Combinator::Descendant) continue;
            for (const SimpleSelector& simple : selector.compounds[i].simples) {
                if (selector.ancestorHashes.size() >= MAX_HASHES) return;
                if (simple.kind == SimpleSelector::Kind::Id) {
                    selector.ancestorHashes.push_back(selectorHash('#', simple.name));
                } else if (simple.kind == SimpleSelector::Kind::Class) {
                    selector.ancestorHashes.push_back(selectorHash('.', simple.name));
                } else if (simple.kind == SimpleSelector::Kind::Type) {
                    selector.ancestorHashes.push_back(selectorHash('t', simple.name));
                }
            }
        }
    }

    // An optional type or universal part followed by any run of id, class, attribute and
    // pseudo-class parts; returns false when nothing was read, which is how empty compounds and
    // leading combinators are rejected. Specificity is added into the caller's value.
    bool parseCompound(CompoundSelector& compound, Specificity& specificity) {
        bool any = false;
        // Optional type or universal selector, with an optional "*|" or "|" namespace.
        if (!atEnd() &&
            (isDelim(pos, '*') || t[pos].type == TokenType::Ident || isDelim(pos, '|'))) {
            // Only an empty ("|") or universal ("*|") namespace prefix is recognised here, and it
            // is consumed without being recorded.
            size_t start = pos;
            if (isDelim(pos, '|')) {
                ++pos;
            } else if (pos + 1 < t.size() && isDelim(pos + 1, '|') && !isDelim(pos + 2, '=') &&
                       isDelim(pos, '*')) {
                pos += 2;
            }
            if (isDelim(pos, '*')) {
                ++pos;
                any = true;
            } else if (!atEnd() && t[pos].type == TokenType::Ident) {
                SimpleSelector simple;
                simple.kind = SimpleSelector::Kind::Type;
                // Type names are lowercased and given their known tag number; matchesSimple
                // compares by that number and falls back to the name when it is 0.
                simple.name = toAsciiLower(t[pos].text);
                simple.tag = knownTagNumber(simple.name);
                compound.simples.push_back(std::move(simple));
                ++specificity.types;
                ++pos;
                any = true;
            } else if (pos != start) {
                return false;
            }
        }
        for (;;) {
            if (atEnd()) break;
            const Token& token = t[pos];
            if (token.type == TokenType::Hash) {
                // Hash tokens without the id flag are not valid id selectors.
                if (!token.idHash) return false;
                SimpleSelector simple;
                simple.kind = SimpleSelector::Kind::Id;
                // Id and class names keep their case and are later compared exactly.
                simple.name = token.text;
                compound.simples.push_back(std::move(simple));
                ++specificity.ids;
                ++pos;
            } else if (isDelim(pos, '.')) {
                // The '.' must be directly followed by an identifier; ". a" fails.
                if (pos + 1 >= t.size() || t[pos + 1].type != TokenType::Ident) return false;
                SimpleSelector simple;
                simple.kind = SimpleSelector::Kind::Class;
                simple.name = t[pos + 1].text;
                compound.simples.push_back(std::move(simple));
                ++specificity.classes;
                pos += 2;
            } else if (token.type == TokenType::LeftBracket) {
                if (!parseAttribute(compound)) return false;
                // Attribute selectors weigh the same as classes.
                ++specificity.classes;
            } else if (token.type == TokenType::Colon) {
                if (!parsePseudo(compound, specificity)) return false;
            } else {
                break;
            }
            any = true;
        }
        return any;
    }

    bool parseAttribute(CompoundSelector& compound) {
        // The cursor moves past the closing ']' before the body is parsed, and the nested parser
        // sees only the tokens between the brackets, so trailing junk inside them is detectable as
        // "not at end".
        const size_t close = matchingClose(pos);
        if (close >= t.size()) return false;
        SelectorParser inner(t.subspan(pos + 1, close - pos - 1), source, nesting);
        pos = close + 1;
        return inner.parseAttributeBody(compound);
    }

    // Accepts [name], or [name op value] with an optional i or s flag. Surrounding whitespace is
    // allowed, and anything else left inside the brackets fails. A bare [name] leaves match at its
    // default.
    bool parseAttributeBody(CompoundSelector& compound) {
        SimpleSelector simple;
        simple.kind = SimpleSelector::Kind::Attribute;
        skipWhitespace();
        // An optional "*|" or "|" namespace prefix.
        if (isDelim(pos, '*') && isDelim(pos + 1, '|')) {
            pos += 2;
        } else if (isDelim(pos, '|')) {
            ++pos;
        }
        if (atEnd() || t[pos].type != TokenType::Ident) return false;
        // The attribute name is lowercased, while the value keeps its original case.
        simple.name = toAsciiLower(t[pos].text);
        ++pos;
        skipWhitespace();
        if (!atEnd()) {
            if (isDelim(pos, '=')) {
                simple.match = AttributeMatch::Equals;
                ++pos;
            } else if (isDelim(pos + 1, '=') && t[pos].type == TokenType::Delim) {
                switch (t[pos].delim) {
                    case '~':
                        simple.match = AttributeMatch::Includes;
                        break;
                    case '|':
                        simple.match = AttributeMatch::DashMatch;
                        break;
                    case '^':
                        simple.match = AttributeMatch::Prefix;
                        break;
                    case '$':
                        simple.match = AttributeMatch::Suffix;
                        break;
                    case '*':
                        simple.match = AttributeMatch::Substring;
                        break;
                    default:
                        return false;
                }
                pos += 2;
            } else {
                return false;
            }
            skipWhitespace();
            if (atEnd() || (t[pos].type != TokenType::Ident && t[pos].type != TokenType::String)) {
                return false;
            }
            simple.value = t[pos].text;
            ++pos;
            skipWhitespace();
            // The flag "i" turns on ASCII case-insensitive value matching; "s" is accepted and
            // leaves matching case-sensitive; any other identifier fails.
            if (!atEnd() && t[pos].type == TokenType::Ident) {
                if (equalsIgnoringAsciiCase(t[pos].text, "i")) {
                    simple.ignoreCase = true;
                } else if (!equalsIgnoringAsciiCase(t[pos].text, "s")) {
                    return false;
                }
                ++pos;
                skipWhitespace();
            }
            if (!atEnd()) return false;
        }
        compound.simples.push_back(std::move(simple));
        return true;
    }

    // Pseudo-classes that depend on interaction or runtime state; they parse successfully but
    // compile to Never, so selectors using them are valid yet never match.
    static bool isNeverMatchingPseudoClass(std::string_view name) {
        static constexpr std::string_view names[] = {
            "hover",        "active",       "focus",         "focus-within", "focus-visible",
            "visited",      "target",       "target-within", "defined",      "placeholder-shown",
            "autofill",     "user-invalid", "user-valid",    "invalid",      "valid",
            "in-range",     "out-of-range", "indeterminate", "fullscreen",   "modal",
            "popover-open", "playing",      "paused",
        };
        return std::find(std::begin(names), std::end(names), name) != std::end(names);
    }
    // Besides the listed names, any vendor-prefixed pseudo-element name is accepted.
    static bool isPseudoElement(std::string_view name) {
        static constexpr std::string_view names[] = {
            "before",        "after",          "first-line",  "first-letter",         "marker",
            "placeholder",   "selection",      "backdrop",    "file-selector-button", "cue",
            "grammar-error", "spelling-error", "target-text",
        };
        return std::find(std::begin(names), std::end(names), name) != std::end(names) ||
               name.starts_with("-webkit-") || name.starts_with("-moz-") ||
               name.starts_with("-ms-");
    }

    // a and b carry the An+B coefficients for the nth kinds and stay 0 for the others.
    static void addSimple(CompoundSelector& compound, SimpleSelector::Kind kind, int a = 0,
                          int b = 0) {
        SimpleSelector simple;
        simple.kind = kind;
        simple.a = a;
        simple.b = b;
        compound.simples.push_back(std::move(simple));
    }

    // Called with the cursor on the first ':'. Pseudo-elements become Never with type weight, so
    // such rules never match an element but still parse. Identifier pseudo-classes map to a Kind,
    // and functional forms cover the nth family and the not/is group; anything else fails.
    bool parsePseudo(CompoundSelector& compound, Specificity& specificity) {
        ++pos;  // ':'
        bool element = false;
        if (!atEnd() && t[pos].type == TokenType::Colon) {
            element = true;
            ++pos;
        }
        // A colon at the very end, as in "a:", is invalid.
        if (atEnd()) return false;
        const Token& token = t[pos];
        using Kind = SimpleSelector::Kind;
        if (token.type == TokenType::Ident) {
            const std::string name = toAsciiLower(token.text);
            ++pos;
            if (element) {
                if (!isPseudoElement(name)) return false;
                addSimple(compound, Kind::Never);
                ++specificity.types;
                return true;
            }
            // The four pseudo-elements that CSS 2 wrote with one colon.
            if (name == "before" || name == "after" || name == "first-line" ||
                name == "first-letter") {
                addSimple(compound, Kind::Never);
                ++specificity.types;
                return true;
            }
            // Counted before the name is checked; an unknown name fails the whole parse, so the
            // extra count is never observed.
            ++specificity.classes;
            if (name == "root") {
                addSimple(compound, Kind::Root);
            } else if (name == "empty") {
                addSimple(compound, Kind::Empty);
            } else if (name == "first-child") {
                // first-child is nth-child with a = 0, b = 1, so only position 1 matches.
                addSimple(compound, Kind::NthChild, 0, 1);
            } else if (name == "last-child") {
                addSimple(compound, Kind::NthLastChild, 0, 1);
            } else if (name == "only-child") {
                addSimple(compound, Kind::OnlyChild);
            } else if (name == "first-of-type") {
                addSimple(compound, Kind::NthOfType, 0, 1);
            } else if (name == "last-of-type") {
                addSimple(compound, Kind::NthLastOfType, 0, 1);
            } else if (name == "only-of-type") {
                addSimple(compound, Kind::OnlyOfType);
            } else if (name == "link" || name == "any-link") {
                addSimple(compound, Kind::Link);
            } else if (name == "checked") {
                addSimple(compound, Kind::Checked);
            } else if (name == "disabled") {
                addSimple(compound, Kind::Disabled);
            } else if (name == "enabled") {
                addSimple(compound, Kind::Enabled);
            } else if (isNeverMatchingPseudoClass(name)) {
                addSimple(compound, Kind::Never);
            } else {
                return false;
            }
            return true;
        }
        if (token.type != TokenType::Function) return false;
        const std::string name = toAsciiLower(token.text);
        // The argument span excludes both the function token and its closing token, and the cursor
        // moves past the close before any check, so "::foo()" is rejected only after its arguments
        // are skipped.
        const size_t close = matchingClose(pos);
        if (close >= t.size()) return false;
        const std::span<const Token> arguments = t.subspan(pos + 1, close - pos - 1);
        pos = close + 1;
        if (element) return false;
        if (name == "nth-child" || name == "nth-last-child" || name == "nth-of-type" ||
            name == "nth-last-of-type") {
            int a = 0;
            int b = 0;
            if (!parseNth(arguments, a, b)) return false;
            const Kind kind = name == "nth-child"        ? Kind::NthChild
                              : name == "nth-last-child" ? Kind::NthLastChild
                              : name == "nth-of-type"    ? Kind::NthOfType
                                                         : Kind::NthLastOfType;
            addSimple(compound, kind, a, b);
            ++specificity.classes;
            return true;
        }
        // These functions take only compound selectors, so ":is(.b .c)" fails at the space.
        // matches and -webkit-any are treated as is. :where adds no specificity, while the others
        // add that of their most specific argument.
        if (name == "not" || name == "is" || name == "where" || name == "matches" ||
            name == "-webkit-any") {
            if (nesting >= MAX_ARGUMENT_NESTING) return false;
            SelectorParser inner(arguments, source, nesting + 1);
            SimpleSelector simple;
            simple.kind = name == "not" ? Kind::Not : Kind::Is;
            Specificity argumentSpecificity;
            if (!inner.parseCompoundList(simple.arguments, argumentSpecificity)) return false;
            compound.simples.push_back(std::move(simple));
            if (name != "where") {
                specificity.ids += argumentSpecificity.ids;
                specificity.classes += argumentSpecificity.classes;
                specificity.types += argumentSpecificity.types;
            }
            return true;
        }
        return false;
    }

    // The An+B notation: "odd", "even", "3", "-n+2", "2n - 1", ...
    bool parseNth(std::span<const Token> arguments, int& a, int& b) {
        // Joins the raw source text of the non-whitespace tokens and parses that string. This
        // handles forms the tokenizer splits unevenly: "2n-1" is one dimension token and "-n+2" an
        // identifier. For "2n - 1" the joined text is "2n-1", giving a = 2 from "2" and b = -1
        // from "-1".
        std::string text;
        for (const Token& token : arguments) {
            if (token.type == TokenType::Whitespace) continue;
            if (token.type != TokenType::Ident && token.type != TokenType::Number &&
                token.type != TokenType::Dimension && token.type != TokenType::Delim) {
                return false;
            }
            text += toAsciiLower(source.substr(token.start, token.end - token.start));
        }
        if (text == "odd") {
            a = 2;
            b = 1;
            return true;
        }
        if (text == "even") {
            a = 2;
            b = 0;
            return true;
        }
        std::string_view rest(text);
        const size_t n = rest.find('n');
        // Without an 'n' the whole text is B alone: "3" gives a = 0, b = 3.
        if (n == std::string_view::npos) {
            a = 0;
            return parseInteger(rest, b, true);
        }
        std::string_view coefficient = rest.substr(0, n);
        // A bare "n" or "+n" means a = 1, and "-n" means a = -1.
        if (coefficient.empty() || coefficient == "+") {
            a = 1;
        } else if (coefficient == "-") {
            a = -1;
        } else if (!parseInteger(coefficient, a, true)) {
            return false;
        }
        std::string_view offset = rest.substr(n + 1);
        if (offset.empty()) {
            b = 0;
            return true;
        }
        // The offset must start with a sign, so "2n3" fails.
        if (offset[0] != '+' && offset[0] != '-') return false;
        return parseInteger(offset, b, true);
    }

    // Accepts only ASCII digits, with one leading sign when allowSign is set; the magnitude
    // saturates at INT_MAX to avoid overflow, so "99999999999" yields INT_MAX and its negative
    // yields -INT_MAX.
    static bool parseInteger(std::string_view text, int& value, bool allowSign) {
        if (text.empty()) return false;
        bool negative = false;
        if (allowSign && (text[0] == '+' || text[0] == '-')) {
            negative = text[0] == '-';
            text.remove_prefix(1);
        }
        if (text.empty()) return false;
        long long magnitude = 0;
        for (char c : text) {
            if (c < '0' || c > '9') return false;
            magnitude = std::min<long long>(magnitude * 10 + (c - '0'), INT_MAX);
        }
        value = static_cast<int>(negative ? -magnitude : magnitude);
        return true;
    }

    // t holds the tokens this parser may read, pos is the cursor into t, and nesting counts the
    // not/is levels enclosing it.
    std::span<const Token> t;
    std::string_view source;
    int nesting;
    size_t pos = 0;
};

// Position (from 1) that satisfies An+B.
bool nthMatches(int a, int b, long long position) {
    // With a = 0 only position b matches. Otherwise the position needs a non-negative whole n with
    // a*n + b equal to it. For a = 2, b = 1, position 5 gives difference 4 and n = 2. For a = -1,
    // b = 3, position 2 gives n = 1, and position 4 gives n = -1, so it fails.
    if (a == 0) return position == b;
    const long long difference = position - b;
    if (difference % a != 0) return false;
    return difference / a >= 0;
}

bool equalsCase(std::string_view a, std::string_view b, bool ignoreCase) {
    return ignoreCase ? equalsIgnoringAsciiCase(a, b) : a == b;
}

bool startsWithCase(std::string_view text, std::string_view prefix, bool ignoreCase) {
    return text.size() >= prefix.size() &&
           equalsCase(text.substr(0, prefix.size()), prefix, ignoreCase);
}

bool endsWithCase(std::string_view text, std::string_view suffix, bool ignoreCase) {
    return text.size() >= suffix.size() &&
           equalsCase(text.substr(text.size() - suffix.size()), suffix, ignoreCase);
}

bool containsCase(std::string_view text, std::string_view part, bool ignoreCase) {
    // The case-sensitive path uses find; the case-insensitive path tries each window of part's
    // length in turn.
    if (!ignoreCase) return text.find(part) != std::string_view::npos;
    if (part.size() > text.size()) return false;
    for (size_t i = 0; i + part.size() <= text.size(); ++i) {
        if (equalsIgnoringAsciiCase(text.substr(i, part.size()), part)) return true;
    }
    return false;
}

// The five ASCII whitespace characters that separate words in attribute values.
bool isAsciiWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Decides one attribute value against the selector's operator. Includes splits the value on
// whitespace, so [class~=b] matches "a b c"; an empty wanted value or one containing whitespace
// never matches. DashMatch accepts an exact value or wanted followed by '-': [lang|=en] matches
// "en" and "en-US" but not "english". Prefix, suffix and substring tests never match an empty
// wanted value.
bool attributeValueMatches(const SimpleSelector& simple, std::string_view value) {
    const bool ic = simple.ignoreCase;
    const std::string_view wanted = simple.value;
    switch (simple.match) {
        case AttributeMatch::Exists:
            return true;
        case AttributeMatch::Equals:
            return equalsCase(value, wanted, ic);
        case AttributeMatch::Includes: {
            if (wanted.empty()) return false;
            for (const char c : wanted) {
                if (isAsciiWhitespace(c)) return false;
            }
            size_t i = 0;
            while (i < value.size()) {
                while (i < value.size() && isAsciiWhitespace(value[i])) ++i;
                size_t end = i;
                while (end < value.size() && !isAsciiWhitespace(value[end])) ++end;
                if (end > i && equalsCase(value.substr(i, end - i), wanted, ic)) return true;
                i = end;
            }
            return false;
        }
        case AttributeMatch::DashMatch:
            return equalsCase(value, wanted, ic) ||
                   (value.size() > wanted.size() && value[wanted.size()] == '-' &&
                    startsWithCase(value, wanted, ic));
        case AttributeMatch::Prefix:
            return !wanted.empty() && startsWithCase(value, wanted, ic);
        case AttributeMatch::Suffix:
            return !wanted.empty() && endsWithCase(value, wanted, ic);
        case AttributeMatch::Substring:
            return !wanted.empty() && containsCase(value, wanted, ic);
    }
    return false;
}

bool matchesAttribute(const SimpleSelector& simple, const Node& element) {
    for (const Attribute& attribute : element.attributes) {
        // The selector name is already lowercased, so HTML-namespace elements compare attribute
        // names exactly and other namespaces compare them ignoring ASCII case; the first attribute
        // whose name and value both fit decides.
        const bool nameMatches = element.ns == Namespace::Html
                                     ? attribute.name == simple.name
                                     : equalsIgnoringAsciiCase(attribute.name, simple.name);
        if (nameMatches && attributeValueMatches(simple, attribute.value)) return true;
    }
    return false;
}

bool isFormControl(const Node& element) {
    // The HTML elements that :disabled and :enabled apply to; any other element matches neither.
    return element.ns == Namespace::Html &&
           (element.name == "button" || element.name == "input" || element.name == "select" ||
            element.name == "textarea" || element.name == "optgroup" || element.name == "option" ||
            element.name == "fieldset");
}

// Declared ahead because :not and :is arguments recurse back into compound matching.
bool matchesCompound(const CompoundSelector& compound, const Node& element);

bool matchesSimple(const SimpleSelector& simple, const Node& element) {
    using Kind = SimpleSelector::Kind;
    switch (simple.kind) {
        case Kind::Type:
            // A tag number of 0 marks a name with no known tag, which is then compared as a
            // string.
            return simple.tag != 0 ? element.tag == simple.tag : element.name == simple.name;
        case Kind::Id:
            return element.id == simple.name;
        case Kind::Class:
            return std::find(element.classes.begin(), element.classes.end(),
                             std::string_view(simple.name)) != element.classes.end();
        case Kind::Attribute:
            return matchesAttribute(simple, element);
        case Kind::Root:
            // The root is the element whose parent is the document node itself.
            return element.parent != nullptr && element.parent->kind == NodeKind::Document;
        case Kind::Empty:
            // Only child elements and non-empty text nodes make an element non-empty; comments and
            // empty text nodes do not.
            for (const Node* child = element.firstChild; child != nullptr;
                 child = child->nextSibling) {
                if (child->isElement() || (child->kind == NodeKind::Text && !child->data.empty())) {
                    return false;
                }
            }
            return true;
        case Kind::NthChild:
            // Positions come from the 1-based element-sibling indexes stored on the node, counted
            // from the start or the end.
            return nthMatches(simple.a, simple.b, element.elementIndex);
        case Kind::NthLastChild:
            return nthMatches(simple.a, simple.b, element.elementIndexFromEnd);
        case Kind::OnlyChild:
            return element.elementIndex == 1 && element.elementIndexFromEnd == 1;
        case Kind::NthOfType:
            return nthMatches(simple.a, simple.b, element.typeIndex);
        case Kind::NthLastOfType:
            return nthMatches(simple.a, simple.b, element.typeIndexFromEnd);
        case Kind::OnlyOfType:
            return element.typeIndex == 1 && element.typeIndexFromEnd == 1;
        case Kind::Link:
            // Every a or area with an href counts as a link, since visited state is never
            // considered.
            return element.ns == Namespace::Html &&
                   (element.name == "a" || element.name == "area") &&
                   element.attribute("href") != nullptr;
        case Kind::Checked:
            // Checked state is read from the checked and selected attributes, not from any live
            // form state.
            return element.ns == Namespace::Html &&
                   ((element.name == "input" && element.attribute("checked") != nullptr) ||
                    (element.name == "option" && element.attribute("selected") != nullptr));
        case Kind::Disabled:
            return isFormControl(element) && element.attribute("disabled") != nullptr;
        case Kind::Enabled:
            return isFormControl(element) && element.attribute("disabled") == nullptr;
        case Kind::Never:
            return false;
        case Kind::Not:
            for (const CompoundSelector& argument : simple.arguments) {
                if (matchesCompound(argument, element)) return false;
            }
            return true;
        case Kind::Is:
            for (const CompoundSelector& argument : simple.arguments) {
                if (matchesCompound(argument, element)) return true;
            }
            return false;
    }
    return false;
}

bool matchesCompound(const CompoundSelector& compound, const Node& element) {
    // All simple selectors must match; an empty compound matches any element.
    for (const SimpleSelector& simple : compound.simples) {
        if (!matchesSimple(simple, element)) return false;
    }
    return true;
}

// Right-to-left matching that never retries a candidate that cannot help: a
// failure reports how far back the search has to restart, which keeps
// selectors such as "a b c d" linear in the depth of the tree.
enum class MatchResult { Matched, RestartFromLaterSibling, RestartFromDescendant, FailedGlobally };

// Matches compounds[index] on element and then looks for compounds[index + 1] along the
// combinator. RestartFromLaterSibling means this element did not fit and a caller may try another
// candidate. RestartFromDescendant means only a new starting point higher up the ancestors can
// help. FailedGlobally means no candidate further up can succeed, so every enclosing walk stops.
// For "a b c d" with no a in the tree, the first search that reaches the root ends the whole
// match.
MatchResult matchFrom(const ComplexSelector& selector, size_t index, const Node& element) {
    if (!matchesCompound(selector.compounds[index], element)) {
        return MatchResult::RestartFromLaterSibling;
    }
    if (index + 1 == selector.compounds.size()) return MatchResult::Matched;
    const Combinator combinator = selector.combinators[index];
    const bool siblingCombinator =
        combinator == Combinator::NextSibling || combinator == Combinator::SubsequentSibling;
    // Running out of siblings leaves ancestors of the subject untried, while running out of
    // ancestors means every remaining start point shares that same failed chain.
    const MatchResult notFound =
        siblingCombinator ? MatchResult::RestartFromDescendant : MatchResult::FailedGlobally;
    const Node* next =
        siblingCombinator ? element.previousElementSibling() : element.parentElement();
    for (;;) {
        if (next == nullptr) return notFound;
        const MatchResult result = matchFrom(selector, index + 1, *next);
        if (result == MatchResult::Matched || result == MatchResult::FailedGlobally) return result;
        // A next-sibling or child step has a single candidate, so its failure is returned at once;
        // a failed parent becomes RestartFromDescendant so an enclosing descendant walk moves
        // further up.
        if (combinator == Combinator::NextSibling) return result;
        if (combinator == Combinator::Child) return MatchResult::RestartFromDescendant;
        // A subsequent-sibling walk stops when a sibling reported a restart from higher up,
        // because all earlier siblings share those same ancestors.
        if (combinator == Combinator::SubsequentSibling &&
            result == MatchResult::RestartFromDescendant) {
            return result;
        }
        next = siblingCombinator ? next->previousElementSibling() : next->parentElement();
    }
}

}  // namespace

uint32_t Specificity::packed() const {
    // Ids take the top bits, then classes, then types, so comparing packed values orders by ids
    // first: ids 1, classes 2, types 3 pack to 1048576 + 2048 + 3 = 1050627.
    return (clampPart(ids) << 20) | (clampPart(classes) << 10) | clampPart(types);
}

// Returns false for an empty or all-whitespace list and for any invalid selector; out may already
// hold the selectors parsed before the failure.
bool parseSelectorList(std::span<const Token> tokens, std::string_view source,
                       std::vector<ComplexSelector>& out) {
    // Whitespace around the whole list is not a combinator.
    while (!tokens.empty() && tokens.front().type == TokenType::Whitespace) {
        tokens = tokens.subspan(1);
    }
    while (!tokens.empty() && tokens.back().type == TokenType::Whitespace) {
        tokens = tokens.first(tokens.size() - 1);
    }
    if (tokens.empty()) return false;
    return SelectorParser(tokens, source, 0).parseList(out);
}

bool matchesSelector(const ComplexSelector& selector, const Node& element) {
    // An empty compound list never matches.
    if (selector.compounds.empty()) return false;
    for (uint64_t hash : selector.ancestorHashes) {
        // A hash the ancestor filter rules out rejects the selector before any tree walk.
        if (!element.ancestors.mayContain(hash)) return false;
    }
    return matchFrom(selector, 0, element) == MatchResult::Matched;
}

}  // namespace htmlcss
