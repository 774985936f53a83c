// JSON errors that the engine raises itself at a place in a template. They
// keep the library's kind and number, so that they take the JSON error path
// like any other, and their text names the template's row and column.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tmpl/types.h"

namespace tmpl::detail {

// The JSON value of a literal written at byte offset `at` of source. A literal
// that does not parse raises the library's error with the template's place:
// a parse error's line and column are where the literal fails in the
// template, and the text ends with "; in the template at row:R col:C", the
// literal's own place.
Json parseLiteral(std::string_view literal, std::string_view source, uint32_t at);

// Raises the library's out_of_range error `id` with the message and the place.
[[noreturn]] void raiseOutOfRange(int id, const std::string& message, std::string_view source,
                                  uint32_t at);

}  // namespace tmpl::detail
