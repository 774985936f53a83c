/*
 * Decodes, checks, cleans and re-encodes UTF-8 by bit patterns alone. leadLength and
 * isContinuation classify single bytes. utf8Decode builds on them to accept only well-formed
 * sequences, and firstInvalidUtf8, utf8Length and utf8ToWide walk a text through it, reporting or
 * skipping what it rejects. sanitizeUtf8 works in place on a zero-terminated buffer, while
 * utf8Prefix and utf8CharAt step by lead bytes without checking continuations.
 */
#include "base/utf8.h"

#include <cctype>
#include <cstring>

namespace {

// Length of the sequence a lead byte starts by its bit pattern alone; 0 when
// the byte starts no character (a continuation byte or 11111xxx).
size_t leadLength(unsigned char byte) {
    if (byte < 0x80) return 1;
    if ((byte & 0xE0) == 0xC0) return 2;
    if ((byte & 0xF0) == 0xE0) return 3;
    if ((byte & 0xF8) == 0xF0) return 4;
    return 0;
}

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

size_t utf8Decode(const char* text, size_t size, size_t pos, char32_t* codePoint) {
    if (pos >= size) return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const unsigned char lead = bytes[pos];
    const size_t length = leadLength(lead);
    // A lead whose sequence would run past size is refused before any continuation byte is read.
    if (length == 0 || pos + length > size) return 0;
    if (length == 1) {
        *codePoint = lead;
        return 1;
    }
    // The lead keeps its low 7 - length bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // For C3 A9 the value is 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    char32_t value = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if (!isContinuation(bytes[pos + k])) return 0;
        value = (value << 6) | (bytes[pos + k] & 0x3F);
    }
    // Indexed by length, this holds the smallest value each length may carry, so C0 80 (value 0,
    // under 0x80) is refused as overlong.
    static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < minimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;  // overlong form, surrogate or out of range
    }
    *codePoint = value;
    return length;
}

size_t firstInvalidUtf8(const char* text, size_t size) {
    size_t pos = 0;
    while (pos < size) {
        // ASCII runs are the common case: skip them a byte at a time cheaply.
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        char32_t ignored;
        const size_t length = utf8Decode(text, size, pos, &ignored);
        // The offset reported is the lead's, not that of the bad continuation byte.
        if (length == 0) return pos;
        pos += length;
    }
    return std::string::npos;
}

bool utf8Append(std::string& out, char32_t cp) {
    // Checked before anything is appended, so a refused code point leaves out unchanged.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return true;
}

void sanitizeUtf8(char* text, size_t* length) {
    if (text == nullptr) {
        if (length != nullptr) *length = 0;
        return;
    }
    auto* bytes = reinterpret_cast<unsigned char*>(text);
    size_t read = 0;
    size_t write = 0;
    // The && chain stops at the first mismatch, so a text shorter than three bytes is not read
    // past its terminator.
    if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) read = 3;
    while (bytes[read] != 0) {
        const unsigned char byte = bytes[read];
        if (byte < 0x80) {
            // Tab and carriage return are dropped with the other control bytes, and DEL (0x7F)
            // too.
            if (byte == '\n' || (byte >= 0x20 && byte <= 0x7E)) bytes[write++] = byte;
            ++read;
            continue;
        }
        const size_t len = leadLength(byte);
        size_t k = 1;
        // Stops at the first byte that is no continuation, the terminator included.
        while (len > 1 && k < len && isContinuation(bytes[read + k])) ++k;
        const bool nonCharacter =
            len == 3 && k == 3 && byte == 0xEF && bytes[read + 1] == 0xBF &&
            (bytes[read + 2] == 0xBE || bytes[read + 2] == 0xBF);  // U+FFFE, U+FFFF
        if (nonCharacter) {
            read += len;
        } else if (len > 1 && k == len) {
            // write never passes read, so copying forward within the same buffer overwrites only
            // bytes already examined.
            for (size_t i = 0; i < len; ++i) bytes[write++] = bytes[read + i];
            read += len;
        } else {
            ++read;  // stray byte: dropped, the next one is examined afresh
        }
    }
    bytes[write] = 0;
    if (length != nullptr) *length = write;
}

bool isAllWhitespace(const char* text) {
    if (text == nullptr) return false;
    for (const char* p = text; *p != 0; ++p) {
        if (std::isspace(static_cast<unsigned char>(*p)) == 0) return false;
    }
    return true;
}

std::string replaceAll(std::string text, const std::string& pattern,
                       const std::string& replacement) {
    if (pattern.empty()) return text;
    size_t pos = 0;
    while ((pos = text.find(pattern, pos)) != std::string::npos) {
        text.replace(pos, pattern.size(), replacement);
        // Skipping past the replacement keeps it from being searched again: replacing "a" by "aa"
        // in "aa" gives "aaaa" and ends.
        pos += replacement.size();
    }
    return text;
}

std::optional<std::string> utf8Prefix(const std::string& text, size_t count) {
    size_t pos = 0;
    for (size_t n = 0; n < count && pos < text.size(); ++n) {
        const size_t len = leadLength(static_cast<unsigned char>(text[pos]));
        if (len == 0) return std::nullopt;
        pos += len;
    }
    // A last lead whose sequence the end cuts short moves pos past size, and the min keeps the cut
    // within the text.
    return text.substr(0, std::min(pos, text.size()));
}

std::string utf8CharAt(const std::string& text, size_t index) {
    size_t pos = 0;
    for (size_t n = 0; pos < text.size(); ++n) {
        const size_t len = leadLength(static_cast<unsigned char>(text[pos]));
        // Only the lead byte is checked here, not the continuations after it.
        if (len == 0 || pos + len > text.size()) return {};
        if (n == index) return text.substr(pos, len);
        pos += len;
    }
    return {};
}

size_t utf8Length(const char* text) {
    if (text == nullptr) return 0;
    const size_t size = std::strlen(text);
    size_t count = 0;
    char32_t cp = 0;
    for (size_t pos = 0; pos < size;) {
        const size_t len = utf8Decode(text, size, pos, &cp);
        // One byte at a time, so the byte after a rejected lead is tried as a lead of its own.
        if (len == 0) {
            ++pos;
        } else {
            ++count;
            pos += len;
        }
    }
    return count;
}

bool isDataImageUrl(const std::string& text) {
    return text.rfind("data:image/", 0) == 0;
}

std::wstring utf8ToWide(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    char32_t cp = 0;
    for (size_t pos = 0; pos < text.size();) {
        const size_t len = utf8Decode(text.data(), text.size(), pos, &cp);
        if (len == 0) {
            ++pos;
        } else {
            out.push_back(static_cast<wchar_t>(cp));
            pos += len;
        }
    }
    return out;
}

std::string wideToUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (wchar_t ch : text) {
        // Stopping rather than skipping leaves out everything after a zero or an unencodable
        // character.
        if (ch == 0 || !utf8Append(out, static_cast<char32_t>(ch))) break;
    }
    return out;
}
