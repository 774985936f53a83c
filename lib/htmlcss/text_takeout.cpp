/*
 * Decides which stretches of HTML text may be swapped for numbered marks before parsing, and puts
 * them back afterwards. TextTakeOut works only on HTML free of the marks' prefix; stretch filters
 * a text run by position, length and passesThrough, and take appends a mark numbered by the
 * stretch's index in texts. TextPutBack rewrites each parsed text value, accepting each number
 * once, and allRestored says whether every mark came back.
 */
#include "htmlcss/text_takeout.h"

#include <cstdint>

namespace htmlcss {
namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// True when the tokenizer passes every character of the text on unchanged
// as text: printable ASCII other than "<", ">" and "&", tab, line feed and
// form feed, and well-formed UTF-8 of characters it keeps (not C1 controls,
// surrogates or noncharacters).
bool passesThrough(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    const auto continuation = [&end](const unsigned char* at) {
        return at < end && (*at & 0xC0) == 0x80;
    };
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            if (c < 0x20) {
                if (c != '\t' && c != '\n' && c != '\f') return false;
            } else if (c == '<' || c == '>' || c == '&' || c == 0x7F) {
                return false;
            }
            ++p;
            continue;
        }
        uint32_t cp = 0;
        // In the two-byte form, lead bytes C0 and C1 are refused because they could only encode
        // overlong forms. For C3 A9 the value is 0x03 << 6 | 0x29 = 0xE9, above the C1 range, so
        // it passes; C2 80 gives 0x80 and fails.
        if (c >= 0xC2 && c <= 0xDF) {
            if (!continuation(p + 1)) return false;
            cp = (uint32_t{c} & 0x1F) << 6 | (p[1] & 0x3F);
            if (cp <= 0x9F) return false;  // C1 control
            p += 2;
            continue;
        }
        if (c >= 0xE0 && c <= 0xEF) {
            if (!continuation(p + 1) || !continuation(p + 2)) return false;
            cp = (uint32_t{c} & 0x0F) << 12 | uint32_t{p[1] & 0x3Fu} << 6 | (p[2] & 0x3F);
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        } else if (c >= 0xF0 && c <= 0xF4) {
            if (!continuation(p + 1) || !continuation(p + 2) || !continuation(p + 3)) return false;
            cp = (uint32_t{c} & 0x07) << 18 | uint32_t{p[1] & 0x3Fu} << 12 |
                 uint32_t{p[2] & 0x3Fu} << 6 | (p[3] & 0x3F);
            if (cp < 0x10000 || cp > 0x10FFFF) return false;
        } else {
            return false;
        }
        // The mask catches the last two values of every plane: 0xFFFE, 0xFFFF, 0x1FFFE and so on.
        // Two-byte values never reach this test, since they all stay below 0x800.
        if ((cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE) return false;
        p += cp < 0x10000 ? 3 : 4;
    }
    return true;
}

}  // namespace

// When the HTML already holds the prefix, taking texts out is off, so any mark found later can
// only be one that take wrote.
TextTakeOut::TextTakeOut(std::string_view html, bool wanted)
    : html(html), on(wanted && html.find(TEXT_MARK_PREFIX) == std::string_view::npos) {}

std::string_view TextTakeOut::stretch(size_t from, size_t to) const {
    while (from < to && isSpace(html[from])) ++from;
    // A byte order mark may open the document: what follows it is left to
    // the parser.
    if (from == 0 || to - from < MIN_TAKEN_TEXT) return {};
    // Past the check, from is above 0 and the stretch, counted from after its leading white space,
    // is at least MIN_TAKEN_TEXT bytes long.
    const std::string_view text = html.substr(from, to - from);
    return passesThrough(text) ? text : std::string_view();
}

void TextTakeOut::take(std::string_view stretch, std::string& out) {
    out += TEXT_MARK_OPEN;
    // The mark's number is the index the stretch is about to take in texts: the third stretch
    // taken is marked 2.
    out += std::to_string(texts.size());
    out += TEXT_MARK_CLOSE;
    texts.push_back(stretch);
}

void TextPutBack::restore(std::string_view value, std::string& into) {
    // With nothing taken out, no value can hold a mark, so it is copied unchanged.
    if (texts.empty()) {
        into.assign(value);
        return;
    }
    for (;;) {
        const size_t mark = value.find(TEXT_MARK_PREFIX);
        if (mark == std::string_view::npos) break;
        into.append(value.substr(0, mark));
        value.remove_prefix(mark);
        // If the prefix is followed by anything but the open mark, a close mark for instance, the
        // tree no longer matches the HTML, and the rest of the value is appended as it stands.
        if (value.substr(0, TEXT_MARK_OPEN.size()) != TEXT_MARK_OPEN) {
            intact = false;
            break;
        }
        value.remove_prefix(TEXT_MARK_OPEN.size());
        size_t number = 0;
        size_t digits = 0;
        // At most 16 digits are read, so the number cannot overflow size_t.
        while (digits < value.size() && digits < 16 && value[digits] >= '0' &&
               value[digits] <= '9') {
            number = number * 10 + static_cast<size_t>(value[digits] - '0');
            ++digits;
        }
        // A missing number, one no stretch got, one already put back, or no close mark after the
        // digits each leave the tree marked as not intact.
        if (digits == 0 || number >= restored.size() || restored[number] ||
            value.substr(digits, TEXT_MARK_CLOSE.size()) != TEXT_MARK_CLOSE) {
            intact = false;
            break;
        }
        restored[number] = true;
        ++restoredCount;
        into.append(texts[number]);
        value.remove_prefix(digits + TEXT_MARK_CLOSE.size());
    }
    into.append(value);
}

void TextPutBack::checkNoMark(std::string_view value) {
    if (!texts.empty() && value.find(TEXT_MARK_PREFIX) != std::string_view::npos) intact = false;
}

}  // namespace htmlcss
