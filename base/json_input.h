// JSON read from the files of a run (the data and the configuration), with
// the nesting of its values capped: the values are later printed, compared
// and copied by code that recurses over them.
#pragma once

#include <cstddef>
#include <string_view>

#include "jsonhook/json.h"

// Deepest nesting of arrays and objects accepted in data and configuration
// files, the same cap as for HTML elements.
inline constexpr size_t MAX_JSON_DEPTH = 512;

// Byte offset of the first "[" or "{" that opens a level deeper than maxDepth
// within the first JSON value of the text; std::string_view::npos when there
// is none. Text after the first value is not looked at.
size_t findExcessNesting(std::string_view text, size_t maxDepth);

// Parses the first JSON value of the text. With wholeText, nothing but white
// space may follow it; otherwise the rest is ignored, and restAt (when given)
// is set to the offset of its first byte that is not white space, npos when
// there is none. A syntax error, or a value nested deeper than MAX_JSON_DEPTH
// (found before anything is parsed), is raised as a parse error through the
// JSON library's error path, with the line and column where it lies.
template <class Json>
Json parseJsonText(std::string_view text, bool wholeText, size_t* restAt = nullptr);

extern template nlohmann::json parseJsonText<nlohmann::json>(std::string_view, bool, size_t*);
extern template jsonhook::OrderedJson parseJsonText<jsonhook::OrderedJson>(std::string_view, bool,
                                                                           size_t*);
