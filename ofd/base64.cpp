/*
 * Converts between bytes and padded Base64 text, using one alphabet string for encoding and a
 * 256-entry table built from it at compile time for decoding. Decoding walks the text one
 * character at a time, spreads each 6-bit value over the current and the next output byte, and
 * stops at the first "=" or at any character the table rejects.
 */
#include "ofd/base64.h"

#include <array>
#include <cstdint>

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int8_t INVALID = -1;

// Every entry starts as INVALID and only the 64 alphabet characters get their index, so "=" and
// every other byte look up as INVALID.
constexpr std::array<int8_t, 256> makeDecodeTable() {
    std::array<int8_t, 256> table{};
    for (auto& value : table) value = INVALID;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(ALPHABET[i])] = static_cast<int8_t>(i);
    return table;
}

constexpr std::array<int8_t, 256> DECODE_TABLE = makeDecodeTable();

}  // namespace

unsigned base64Decode(const char* text, unsigned length, unsigned char* out) {
    if (length == 0 || length % 4 != 0) return 0;
    unsigned j = 0;
    for (unsigned i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '=') return j;
        const int8_t value = DECODE_TABLE[static_cast<unsigned char>(c)];
        if (value == INVALID) return 0;
        const auto v = static_cast<unsigned char>(value);
        // Four characters fill three bytes as 6+2, 4+4 and 2+6 bits; the character's place in its
        // group picks the split, and j moves on once a byte is complete.
        switch (i % 4) {
            case 0:
                out[j] = static_cast<unsigned char>(v << 2);
                break;
            case 1:
                out[j] |= static_cast<unsigned char>(v >> 4);
                out[j + 1] = static_cast<unsigned char>(v << 4);
                ++j;
                break;
            case 2:
                out[j] |= static_cast<unsigned char>(v >> 2);
                out[j + 1] = static_cast<unsigned char>(v << 6);
                ++j;
                break;
            default:
                out[j] |= v;
                ++j;
                break;
        }
    }
    return j;
}

unsigned base64Encode(const unsigned char* bytes, unsigned length, char* out) {
    unsigned j = 0;
    unsigned i = 0;
    for (; i + 3 <= length; i += 3) {
        const uint32_t group =
            (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out[j++] = ALPHABET[(group >> 18) & 63];
        out[j++] = ALPHABET[(group >> 12) & 63];
        out[j++] = ALPHABET[(group >> 6) & 63];
        out[j++] = ALPHABET[group & 63];
    }
    // One leftover byte gives two characters and "==", two give three characters and "=": 4 input
    // bytes encode to 4 + 4 = 8 characters.
    const unsigned rest = length - i;
    if (rest > 0) {
        uint32_t group = uint32_t{bytes[i]} << 16;
        if (rest == 2) group |= uint32_t{bytes[i + 1]} << 8;
        out[j++] = ALPHABET[(group >> 18) & 63];
        out[j++] = ALPHABET[(group >> 12) & 63];
        out[j++] = rest == 2 ? ALPHABET[(group >> 6) & 63] : '=';
        out[j++] = '=';
    }
    out[j] = '\0';
    return j;
}
