/*
 * Uses the same alphabet and decoding table as the other Base64 code, but decoding first checks
 * the whole text and computes the exact output size. It then packs each four-character group into
 * a 24-bit value and writes only as many bytes as that size allows. Encoding produces the padded
 * standard form.
 */
#include "ofd/fetch/base64.h"

#include <array>
#include <cstdint>

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int8_t INVALID = -1;

constexpr std::array<int8_t, 256> makeDecodeTable() {
    std::array<int8_t, 256> table{};
    for (auto& value : table) value = INVALID;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(ALPHABET[i])] = static_cast<int8_t>(i);
    return table;
}

constexpr std::array<int8_t, 256> DECODE_TABLE = makeDecodeTable();

}  // namespace

unsigned base64DecodedLength(const char* text, unsigned length) {
    if (length == 0 || length % 4 != 0) return 0;
    // Padding only closes the last group: "xx==" or "xxx=".
    unsigned padding = 0;
    // Only the last two characters may be "=": an "=" anywhere earlier is INVALID in the table and
    // fails the check below. For example, 8 characters ending in one "=" give 8 / 4 * 3 - 1 = 5
    // bytes.
    if (text[length - 1] == '=') padding = text[length - 2] == '=' ? 2 : 1;
    for (unsigned i = 0; i < length - padding; ++i) {
        if (DECODE_TABLE[static_cast<unsigned char>(text[i])] == INVALID) return 0;
    }
    return length / 4 * 3 - padding;
}

unsigned base64Decode(const char* text, unsigned length, unsigned char* out) {
    const unsigned count = base64DecodedLength(text, length);
    unsigned j = 0;
    // The loop runs by output count, not input length, so a padded last group writes only one or
    // two bytes and its "=" characters count as zero bits. Invalid text gives a count of 0, and
    // nothing is written.
    for (unsigned i = 0; j < count; i += 4) {
        uint32_t group = 0;
        for (unsigned k = 0; k < 4; ++k) {
            const int8_t value = DECODE_TABLE[static_cast<unsigned char>(text[i + k])];
            group = (group << 6) | static_cast<uint32_t>(value == INVALID ? 0 : value);
        }
        out[j++] = static_cast<unsigned char>(group >> 16);
        if (j < count) out[j++] = static_cast<unsigned char>(group >> 8);
        if (j < count) out[j++] = static_cast<unsigned char>(group);
    }
    return count;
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
