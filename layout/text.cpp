#include "layout/text.h"

#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "app/utf8.h"
#include "layout/css_property_ids.h"
#include "layout/dom.h"
#include "layout/fonts.h"
#include "layout/layout_result.h"

namespace {

enum class Align { Left, Right, Center, Justify };

struct TextStyle {
    float letterSpacing = 0;
    float fontSize = DEFAULT_FONT_SIZE;
    float lineHeightFactor = 1.0F;
    Align align = Align::Left;
    const char* family = nullptr;
};

// The token's leading number; false when it does not start with one.
bool leadingNumber(const char* token, float* value) {
    char* end = nullptr;
    const double parsed = std::strtod(token, &end);
    if (end == token) return false;
    *value = static_cast<float>(parsed);
    return true;
}

TextStyle readTextStyle(const DOMNode* node) {
    // The nearest declaration of each, on the node or its ancestors.
    constexpr uint32_t properties[] = {CSS_LETTER_SPACING, CSS_FONT_SIZE, CSS_LINE_HEIGHT,
                                       CSS_TEXT_ALIGN, CSS_FONT_FAMILY};
    TokenList* found[std::size(properties)];
    findInheritedStyles(node, properties, found, std::size(properties));
    TextStyle style;
    if (const char* token = firstToken(found[0])) {
        style.letterSpacing = 0;
        leadingNumber(token, &style.letterSpacing);
    }
    style.fontSize = textFontSize(found[1]);
    // A factor of the font height whatever the unit; a keyword such as
    // "normal" has no number and means single spacing.
    if (const char* token = firstToken(found[2])) {
        leadingNumber(token, &style.lineHeightFactor);
    }
    if (const char* token = firstToken(found[3])) {
        const std::string_view keyword(token);
        if (keyword == "right") {
            style.align = Align::Right;
        } else if (keyword == "center") {
            style.align = Align::Center;
        } else if (keyword == "justify") {
            style.align = Align::Justify;
        }
    }
    style.family = firstToken(found[4]);
    return style;
}

// Makes the record's shaping font anew for this call. It shapes in the font's
// design units (scale = units per em) with HarfBuzz's own OpenType functions:
// advances come out exact and unhinted, and the caller scales them to the CSS
// size. FreeType's sized metrics are rounded to whole units (and its shaping
// advances to 1/64), which at layout sizes of a few millimetres distorts the
// ascent, the height and every advance. The HarfBuzz face is kept
// from the previous font, so its tables are read and checked once per font.
hb_font_t* remakeShapingFont(FontRecord* font) {
    hb_face_t* face = font->hbFont != nullptr ? hb_face_reference(hb_font_get_face(font->hbFont))
                                              : hb_ft_face_create_referenced(font->face);
    if (font->hbFont != nullptr) hb_font_destroy(font->hbFont);
    font->hbFont = hb_font_create(face);
    hb_face_destroy(face);
    hb_ot_font_set_funcs(font->hbFont);
    const auto upem = static_cast<int>(hb_face_get_upem(face));
    hb_font_set_scale(font->hbFont, upem, upem);
    return font->hbFont;
}

// Builds the lines of one measuring call.
class LineBuilder {
  public:
    LineBuilder(std::vector<TextLine>& lines, FontRecord* font, float fontHeight, float ascent,
                float lineAdvance)
        : lines(lines),
          font(font),
          fontHeight(fontHeight),
          ascent(ascent),
          lineAdvance(lineAdvance) {
        startLine();
    }

    float x() const { return lineX; }
    float maxWidth() const { return widest; }

    // Ends the current line (also an empty one) and starts the next.
    void breakLine() {
        lines.push_back(std::move(current));
        topAcc += lineAdvance;
        startLine();
    }

    void append(std::string_view character, float advance, int glyphId) {
        current.fontHeight = fontHeight;
        current.ascent = ascent;
        lineX += advance;
        current.text.append(character);
        current.advances.push_back(advance);
        current.glyphIds.push_back(glyphId);
        font->usedGlyphs.insert(glyphId);
        widest = std::max(widest, lineX);
        current.width = widest;
    }

    // Aligns and stores the last line when it holds characters.
    void finish(Align align, float available, bool aligned) {
        if (current.text.empty()) return;
        if (aligned) {
            if (align == Align::Right) {
                current.offsetX = available - lineX;
            } else if (align == Align::Center) {
                current.offsetX = (available - lineX) * 0.5F;
            } else if (align == Align::Justify && available > lineX) {
                justify(available - lineX);
            }
        }
        lines.push_back(std::move(current));
    }

  private:
    void startLine() {
        current = TextLine();
        current.font = font;
        current.top = topAcc;
        lineX = 0;
    }

    // Spreads the free room over the spaces of the line.
    void justify(float room) {
        const std::string& text = current.text;
        size_t spaces = 0;
        for (char c : text) spaces += c == ' ' ? 1 : 0;
        if (spaces == 0) return;
        const float extra = room / static_cast<float>(spaces);
        size_t index = 0;
        for (size_t pos = 0; pos < text.size(); ++index) {
            char32_t codePoint = 0;
            const size_t length = utf8Decode(text.data(), text.size(), pos, &codePoint);
            if (codePoint == U' ') current.advances[index] += extra;
            pos += length == 0 ? 1 : length;
        }
        // The line now reaches the available width: its box must cover it.
        lineX += room;
        widest = std::max(widest, lineX);
        current.width = widest;
    }

    std::vector<TextLine>& lines;
    FontRecord* font;
    float fontHeight;
    float ascent;
    float lineAdvance;
    TextLine current;
    float lineX = 0;
    float widest = 0;
    float topAcc = 0;
};

struct CharSpan {
    size_t start;
    size_t length;
};

// Lays out one run of text without newlines, [start, end) of text, cluster by
// cluster. A cluster (a ligature, a letter with its combining marks) keeps all
// its characters together on one line; its glyphs pair with its characters in
// order, a character without a glyph of its own repeats the cluster's last
// glyph with no advance (drawn on the same spot), and surplus glyphs add
// their advance to the cluster's last character.
void layOutRun(const char* text, size_t textLength, size_t start, size_t end, hb_font_t* hbFont,
               hb_buffer_t* buffer, hb_direction_t direction, float unitScale, float letterSpacing,
               bool wraps, float available, LineBuilder& builder, std::vector<CharSpan>& chars) {
    hb_buffer_clear_contents(buffer);
    hb_buffer_set_direction(buffer, direction);
    hb_buffer_add_utf8(buffer, text, static_cast<int>(textLength), static_cast<unsigned>(start),
                       static_cast<int>(end - start));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(hbFont, buffer, nullptr, 0);
    // Right-to-left output is in visual order; reversed, clusters run in text order.
    if (HB_DIRECTION_IS_BACKWARD(direction)) hb_buffer_reverse(buffer);
    unsigned glyphCount = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &glyphCount);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &glyphCount);

    size_t cursor = start;
    unsigned first = 0;
    while (cursor < end) {
        // Glyphs [first, last) form the cluster; its characters run up to the
        // start of the next cluster.
        unsigned last = first < glyphCount ? first + 1 : glyphCount;
        if (first < glyphCount) {
            const size_t clusterStart = std::max<size_t>(cursor, infos[first].cluster);
            while (last < glyphCount && infos[last].cluster <= clusterStart) ++last;
        }
        const size_t clusterEnd =
            last < glyphCount ? std::min<size_t>(infos[last].cluster, end) : end;

        chars.clear();
        for (size_t pos = cursor; pos < clusterEnd;) {
            char32_t codePoint = 0;
            const size_t length = utf8Decode(text, clusterEnd, pos, &codePoint);
            if (length == 0) {  // not a character: skipped, as everywhere else
                ++pos;
                continue;
            }
            chars.push_back({pos, length});
            pos += length;
        }
        cursor = clusterEnd;
        const unsigned glyphs = last - first;
        if (chars.empty()) {
            first = last;
            continue;
        }

        float glyphAdvance = 0;
        for (unsigned g = first; g < last; ++g) {
            glyphAdvance += static_cast<float>(positions[g].x_advance) * unitScale;
        }
        const float clusterAdvance =
            glyphAdvance + letterSpacing * static_cast<float>(chars.size());
        if (wraps && builder.x() + clusterAdvance > available) builder.breakLine();

        for (size_t k = 0; k < chars.size(); ++k) {
            float advance = letterSpacing;
            int glyphId = 0;
            if (glyphs > 0) {
                const unsigned own = first + static_cast<unsigned>(std::min<size_t>(k, glyphs - 1));
                glyphId = static_cast<int>(infos[own].codepoint);
                if (k < glyphs) advance += static_cast<float>(positions[own].x_advance) * unitScale;
                if (k + 1 == chars.size()) {
                    for (size_t g = first + k + 1; g < last; ++g) {
                        advance += static_cast<float>(positions[g].x_advance) * unitScale;
                    }
                }
            }
            builder.append(std::string_view(text + chars[k].start, chars[k].length), advance,
                           glyphId);
        }
        first = last;
    }
}

}  // namespace

float textFontSize(const TokenList* fontSize) {
    const char* token = firstToken(fontSize);
    if (token == nullptr) return DEFAULT_FONT_SIZE;
    float size = 0;
    leadingNumber(token, &size);
    return size;
}

YGSize measureText(YGNodeConstRef yogaNode, float width, YGMeasureMode widthMode, float /*height*/,
                   YGMeasureMode /*heightMode*/) {
    auto* node = static_cast<DOMNode*>(YGNodeGetContext(yogaNode));
    if (node == nullptr) return {0, 0};
    node->lines.clear();
    if (node->text == nullptr || node->text[0] == 0) return {0, 0};
    if (node->layout == nullptr || node->layout->fonts == nullptr) return {0, 0};

    const TextStyle style = readTextStyle(node);
    FontRecord* font = style.family != nullptr ? findOrLoadFont(node->layout->fonts, style.family)
                                               : node->layout->fonts;
    // The face is set to the exact CSS size (26.6 fixed point), not a whole
    // number of units.
    if (!isMeasurableFontSize(style.fontSize)) return {0, 0};
    const auto charSize = static_cast<FT_F26Dot6>(std::lround(style.fontSize * 64.0F));
    if (FT_Set_Char_Size(font->face, 0, charSize, 0, 0) != 0) return {0, 0};
    hb_font_t* hbFont = remakeShapingFont(font);

    const float unitScale =
        style.fontSize / static_cast<float>(hb_face_get_upem(hb_font_get_face(hbFont)));
    const float ascent = static_cast<float>(font->face->ascender) * unitScale;
    float fontHeight = ascent - static_cast<float>(font->face->descender) * unitScale;
    if (fontHeight == 0) fontHeight = style.fontSize;
    const float lineAdvance = style.lineHeightFactor * fontHeight;

    const hb_direction_t direction =
        YGNodeLayoutGetDirection(yogaNode) == YGDirectionRTL ? HB_DIRECTION_RTL : HB_DIRECTION_LTR;
    const bool wraps = widthMode != YGMeasureModeUndefined;

    const char* text = node->text;
    const size_t length = std::strlen(text);
    LineBuilder builder(node->lines, font, fontHeight, ascent, lineAdvance);
    hb_buffer_t* buffer = hb_buffer_create();
    std::vector<CharSpan> chars;
    // One pass over the text: each run between newlines is shaped and laid out
    // on its own (a newline is never part of a line and ends the line it is on).
    for (size_t start = 0; start <= length;) {
        const void* newline = std::memchr(text + start, '\n', length - start);
        const size_t end = newline == nullptr ? length : static_cast<const char*>(newline) - text;
        if (end > start) {
            layOutRun(text, length, start, end, hbFont, buffer, direction, unitScale,
                      style.letterSpacing, wraps, width, builder, chars);
        }
        if (newline == nullptr) break;
        builder.breakLine();
        start = end + 1;
    }
    hb_buffer_destroy(buffer);
    // With an undefined width there is nothing to align against: the line is
    // as wide as itself.
    builder.finish(style.align, width, wraps);

    const size_t lineCount = node->lines.size();
    float height = static_cast<float>(lineCount) * lineAdvance;
    if (lineCount > 1 && style.lineHeightFactor > 1) {
        height -= fontHeight * (style.lineHeightFactor - 1);
    }
    return {builder.maxWidth(), height};
}
