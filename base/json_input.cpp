#include "base/json_input.h"

#include <cstring>

#include <string>

namespace {

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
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

}  // namespace

size_t findExcessNesting(std::string_view text, size_t maxDepth) {
    size_t depth = 0;
    size_t i = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '[' || c == '{') {
            if (++depth > maxDepth) return i;
        } else if (c == ']' || c == '}') {
            if (depth <= 1) return std::string_view::npos;  // the first value ends
            --depth;
        } else if (c == '"') {
            if (depth == 0) return std::string_view::npos;  // a string is the first value
            i = stringEnd(text, i);
        } else if (depth == 0 && !isJsonSpace(c)) {
            return std::string_view::npos;  // a number or literal is the first value
        }
    }
    return std::string_view::npos;
}

template <class Json>
Json parseJsonText(std::string_view text, bool wholeText) {
    const size_t excess = findExcessNesting(text, MAX_JSON_DEPTH);
    if (excess != std::string_view::npos) {
        raiseParseError<Json>(text, excess,
                              "nesting deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels");
    }
    Json result;
    nlohmann::detail::json_sax_dom_parser<Json> sax(result, true);
    Json::sax_parse(text.begin(), text.end(), &sax, nlohmann::detail::input_format_t::json,
                    wholeText);
    return result;
}

template nlohmann::json parseJsonText<nlohmann::json>(std::string_view, bool);
template nlohmann::ordered_json parseJsonText<nlohmann::ordered_json>(std::string_view, bool);
