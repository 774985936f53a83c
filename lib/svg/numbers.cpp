/*
 * Scans the numbers, separators and keywords of SVG attribute text by hand. skipSpaces and
 * skipSeparator move a caller's position past white space and at most one comma. readNumber finds
 * the longest number that starts at that position and converts it with std::from_chars. Callers
 * loop over the two, so both must share one position variable. toLower folds ASCII case for
 * keyword comparisons.
 */
#include "svg/numbers.h"

#include <charconv>
#include <cmath>
#include <string>

namespace svg {

namespace {

// Only ASCII digits count, whatever the locale.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

void skipSpaces(std::string_view text, size_t& pos) {
    while (pos < text.size() && isSpace(text[pos])) ++pos;
}

void skipSeparator(std::string_view text, size_t& pos) {
    skipSpaces(text, pos);
    // Only one comma is skipped, so in "1,,2" pos stops on the second comma and the next
    // readNumber fails there.
    if (pos < text.size() && text[pos] == ',') {
        ++pos;
        skipSpaces(text, pos);
    }
}

bool readNumber(std::string_view text, size_t& pos, float& value) {
    size_t end = pos;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
    const size_t digitsStart = end;
    while (end < text.size() && isDigit(text[end])) ++end;
    bool digits = end > digitsStart;
    // A dot joins the number only when digits stand on at least one side of it. "5." reads as 5
    // with end past the dot, ".5" reads as 0.5, and a lone "." leaves digits false.
    if (end < text.size() && text[end] == '.') {
        const size_t fractionStart = end + 1;
        size_t fractionEnd = fractionStart;
        while (fractionEnd < text.size() && isDigit(text[fractionEnd])) ++fractionEnd;
        if (fractionEnd > fractionStart || digits) {
            digits = digits || fractionEnd > fractionStart;
            end = fractionEnd;
        }
    }
    if (!digits) return false;
    // The exponent is taken only when a digit follows the optional sign, so in "1em" and "1e+" end
    // stays before the e.
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        if (exponent < text.size() && isDigit(text[exponent])) {
            while (exponent < text.size() && isDigit(text[exponent])) ++exponent;
            end = exponent;
        }
    }
    // from_chars takes no leading "+".
    const size_t first = text[pos] == '+' ? pos + 1 : pos;
    // value and pos are written only after every check passes, so on failure the caller's
    // variables keep what they held.
    double parsed = 0;
    const auto result = std::from_chars(text.data() + first, text.data() + end, parsed);
    // from_chars must consume exactly the scanned span. A result out of double's range sets ec, so
    // the number is rejected.
    if (result.ec != std::errc() || result.ptr != text.data() + end) return false;
    if (!std::isfinite(static_cast<float>(parsed))) return false;
    value = static_cast<float>(parsed);
    pos = end;
    return true;
}

std::string toLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        // Bytes outside A to Z, including UTF-8 sequences, are copied unchanged.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

}  // namespace svg
