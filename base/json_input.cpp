#include "base/json_input.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr std::string_view JSON_SPACE = " \t\n\r";

bool isJsonSpace(char c) {
    return JSON_SPACE.find(c) != std::string_view::npos;
}

// A parse error of the JSON library at a byte offset of the text, with the
// line and column counted as the library counts them.
template <class Json>
[[noreturn]] void raiseParseError(std::string_view text, size_t offset,
                                  const std::string& message) {
    nlohmann::detail::position_t position;
    position.chars_read_total = offset + 1;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++position.lines_read;
            position.chars_read_current_line = 0;
        } else {
            ++position.chars_read_current_line;
        }
    }
    ++position.chars_read_current_line;
    jsonhook::raise(typename Json::parse_error(Json::parse_error::create(
        101, position, "syntax error while parsing value - " + message, nullptr)));
}

}  // namespace

namespace {

// Where the string that opens at `open` ends: its first quote that no odd run
// of backslashes escapes (the text's size when there is none). Strings are
// most of a data file, so the quotes are found with memchr.
size_t stringEnd(std::string_view text, size_t open) {
    for (size_t from = open + 1; from < text.size();) {
        const void* found = std::memchr(text.data() + from, '"', text.size() - from);
        if (found == nullptr) break;
        const auto quote = static_cast<size_t>(static_cast<const char*>(found) - text.data());
        size_t backslashes = 0;
        while (quote - backslashes > open + 1 && text[quote - backslashes - 1] == '\\') {
            ++backslashes;
        }
        if (backslashes % 2 == 0) return quote;
        from = quote + 1;
    }
    return text.size();
}

// One past the number or literal that starts at `at` in text that parsed:
// the lexer's own grammar, so that a number's end is where it stopped.
size_t scalarEnd(std::string_view text, size_t at) {
    const auto digitAt = [&text](size_t i) {
        return i < text.size() && text[i] >= '0' && text[i] <= '9';
    };
    switch (text[at]) {
        case 't':
        case 'n':
            return at + 4;
        case 'f':
            return at + 5;
        default:
            break;
    }
    size_t i = at;
    if (text[i] == '-') ++i;
    if (i < text.size() && text[i] == '0') {
        ++i;
    } else {
        while (digitAt(i)) ++i;
    }
    if (i + 1 < text.size() && text[i] == '.' && digitAt(i + 1)) {
        i += 2;
        while (digitAt(i)) ++i;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t exponent = i + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        if (digitAt(exponent)) {
            i = exponent;
            while (digitAt(i)) ++i;
        }
    }
    return i;
}

struct FirstValueScan {
    size_t excess = std::string_view::npos;  // the "[" or "{" one level too deep
    size_t end = std::string_view::npos;     // one past the first value
};

// Walks the first value once: its nesting and where it ends. Both hold for
// text that parses; the parser judges the rest.
FirstValueScan scanFirstValue(std::string_view text, size_t maxDepth) {
    FirstValueScan scan;
    size_t depth = 0;
    size_t i = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '[' || c == '{') {
            if (++depth > maxDepth) {
                scan.excess = i;
                return scan;
            }
        } else if (c == ']' || c == '}') {
            if (depth <= 1) {  // the first value ends
                scan.end = i + 1;
                return scan;
            }
            --depth;
        } else if (c == '"') {
            i = stringEnd(text, i);
            if (depth == 0) {  // a string is the first value
                scan.end = std::min(i + 1, text.size());
                return scan;
            }
        } else if (depth == 0 && !isJsonSpace(c)) {  // a number or literal is the first value
            scan.end = std::min(scalarEnd(text, i), text.size());
            return scan;
        }
    }
    return scan;
}

}  // namespace

size_t findExcessNesting(std::string_view text, size_t maxDepth) {
    return scanFirstValue(text, maxDepth).excess;
}

template <class Json>
Json parseJsonText(std::string_view text, bool wholeText, size_t* restAt) {
    const FirstValueScan scan = scanFirstValue(text, MAX_JSON_DEPTH);
    if (scan.excess != std::string_view::npos) {
        raiseParseError<Json>(text, scan.excess,
                              "nesting deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels");
    }
    Json result;
    try {
        nlohmann::detail::json_sax_dom_parser<Json> sax(result, true);
        Json::sax_parse(text.begin(), text.end(), &sax, nlohmann::detail::input_format_t::json,
                        wholeText);
    } catch (...) {
        // Memory ran out, most likely: what was read is freed without
        // allocating, or its destructor would end the process.
        jsonhook::release(result);
        throw;
    }
    if (restAt != nullptr) *restAt = text.find_first_not_of(JSON_SPACE, scan.end);
    return result;
}

template nlohmann::json parseJsonText<nlohmann::json>(std::string_view, bool, size_t*);
template jsonhook::OrderedJson parseJsonText<jsonhook::OrderedJson>(std::string_view, bool,
                                                                    size_t*);
