#include "ofd/xml/xml_helpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/logger.h"

namespace {

// The end of the number in [begin, end) without trailing zeros after a
// decimal point, and without the point when nothing is left after it.
char* trimFraction(char* begin, char* end) {
    if (std::find(begin, end, '.') == end) return end;
    while (end > begin && end[-1] == '0') --end;
    if (end > begin && end[-1] == '.') --end;
    return end;
}

// Length of the forbidden character at text[i], 0 when there is none there.
size_t forbiddenAt(std::string_view text, size_t i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20) return byte == '\t' || byte == '\n' || byte == '\r' ? 0 : 1;
    // U+FFFE and U+FFFF are EF BF BE and EF BF BF.
    if (byte == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
        return 3;
    }
    return 0;
}

}  // namespace

bool hasXmlForbidden(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (forbiddenAt(text, i) != 0) return true;
    }
    return false;
}

std::string stripXmlForbidden(std::string_view text) {
    std::string out;
    size_t kept = 0;  // text[kept, i) is still to be copied
    for (size_t i = 0; i < text.size();) {
        const size_t skip = forbiddenAt(text, i);
        if (skip == 0) {
            ++i;
            continue;
        }
        out.append(text.substr(kept, i - kept));
        i += skip;
        kept = i;
    }
    if (kept == 0) return std::string(text);
    out.append(text.substr(kept));
    return out;
}

void appendSignificant(std::string& out, double value, int digits) {
    if (!std::isfinite(value)) {
        logErrorFormat("non-finite number %f cannot be written", value);
        return;
    }
    // std::to_chars writes what "%.<digits>g" writes, several times faster
    // (path data holds thousands of numbers).
    char buffer[400];
    const auto general =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    if (general.ec == std::errc() && std::find(buffer, general.ptr, 'e') == general.ptr) {
        out.append(buffer, general.ptr);
        return;
    }
    // Exponent form: write the same value as a plain decimal. Large values get
    // all their integer digits; small ones enough decimals for the requested
    // significant digits. A float is below 3.5e38 and above 1e-45 in magnitude,
    // a double below 1.8e308, so the buffer holds every case.
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    const int decimals = exponent >= digits ? 0 : digits - 1 - exponent;
    const int length = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    if (length <= 0) return;
    char* end = buffer + std::min(static_cast<size_t>(length), sizeof buffer - 1);
    out.append(buffer, trimFraction(buffer, end));
}

std::string formatSignificant(double value, int digits) {
    std::string text;
    appendSignificant(text, value, digits);
    return text;
}

void appendNumber(std::string& out, float value) {
    appendSignificant(out, static_cast<double>(value), 6);
}

std::string formatNumber(float value) {
    return formatSignificant(static_cast<double>(value), 6);
}

void appendExact(std::string& out, float value) {
    if (!std::isfinite(value)) {
        logErrorFormat("non-finite number %f cannot be written", static_cast<double>(value));
        return;
    }
    char buffer[128];  // the longest fixed form of a float has 39 integer digits
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    out.append(buffer, result.ptr);
}

std::string formatExact(float value) {
    std::string text;
    appendExact(text, value);
    return text;
}

std::string formatFixed(float value, int decimals) {
    std::string text;
    appendFixed(text, value, decimals);
    return text;
}

void appendFixed(std::string& out, float value, int decimals) {
    // std::to_chars with a precision writes what "%.*f" writes, without the
    // locale and format parsing of printf.
    char buffer[64];  // a float has at most 39 integer digits, 9 decimals
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                      std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return;
    char* end = result.ptr;
    if (std::find(buffer, end, '.') != end) {
        while (end[-1] == '0') --end;
        if (end[-1] == '.') --end;
    }
    out.append(buffer, end);
}

void appendFloats(std::string& out, const float* values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) out += ' ';
        appendNumber(out, values[i]);
    }
}

std::string joinFloats(const std::vector<float>& values) {
    std::string out;
    appendFloats(out, values.data(), values.size());
    return out;
}

void appendBox(std::string& out, const Box& box) {
    const float values[4] = {box.x, box.y, box.width, box.height};
    appendFloats(out, values, 4);
}

std::string formatBox(const Box& box) {
    std::string out;
    appendBox(out, box);
    return out;
}

bool isFiniteBox(const Box& box) {
    return std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.width) &&
           std::isfinite(box.height);
}
