// Numbers and separators as SVG attributes write them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace svg {

inline bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Skips white space.
void skipSpaces(std::string_view text, size_t& pos);
// Skips white space with at most one comma in it.
void skipSeparator(std::string_view text, size_t& pos);

// Reads the number at pos (sign, digits, fraction, exponent; "1.5.5" is two
// numbers, "1e" and "1em" end before the "e") and moves pos past it. False,
// with pos unchanged, when no number starts there or it is not finite.
bool readNumber(std::string_view text, size_t& pos, float& value);

// Lower-cases ASCII letters.
std::string toLower(std::string_view text);

}  // namespace svg
