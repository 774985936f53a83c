// Values of the known CSS properties: each property's grammar, and the
// serialisation of a valid value into pieces (see Declaration::pieces).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "htmlcss/css_tokenizer.h"

namespace htmlcss {

// Checks the value tokens of a known property (whitespace around them and
// "!important" already removed) against the property's grammar and, when they
// fit, appends the value's pieces. Returns false for a value that does not
// fit; the pieces are then unspecified.
bool parsePropertyValue(uint32_t property, std::span<const Token> value,
                        std::vector<std::string>& pieces);

// A number as the pieces write it: the shortest text that reads back as the
// same value, without exponent ("10", "0.5", "-2.25").
std::string formatCssNumber(double value);

// True for a CSS Color 4 colour name (ASCII case-insensitive), "transparent"
// and "currentcolor" included.
bool isColorKeyword(std::string_view name);

}  // namespace htmlcss
