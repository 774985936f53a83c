/*
 * Walks the text by decoded UTF-8 characters, counting each, kept or replaced, as one toward the
 * cap.
 */
#include "base/log_excerpt.h"

#include "base/utf8.h"

std::string logExcerpt(const std::string& text, size_t characters) {
    std::string out;
    size_t shown = 0;
    for (size_t pos = 0; pos < text.size();) {
        if (shown == characters) return out + "...";
        char32_t codePoint = 0;
        const size_t length = utf8Decode(text.data(), text.size(), pos, &codePoint);
        if (length == 0 || codePoint < 0x20 || codePoint == 0x7f) {
            out += '?';
            // A zero decode length steps one byte, so each undecodable byte becomes its own '?'
            // and the loop always advances.
            pos += length == 0 ? 1 : length;
        } else {
            out.append(text, pos, length);
            pos += length;
        }
        ++shown;
    }
    return out;
}
