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
#include "layout/glyph_run.h"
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

// The record's shaping font in the font's design units (scale = units per
// em), with HarfBuzz's own OpenType functions: advances come out exact and
// unhinted, and the caller scales them to the CSS size. FreeType's sized
// metrics are rounded to whole units (and its shaping advances to 1/64), which
// at layout sizes of a few millimetres distorts the ascent, the height and
// every advance. Such a font does not depend on the size, so it is made once
// per record (replacing the one the font manager made) and keeps the caches
// HarfBuzz builds while shaping.
hb_font_t* designUnitShapingFont(FontRecord* font) {
    if (font->shapesInDesignUnits && font->hbFont != nullptr) return font->hbFont;
    hb_face_t* face = font->hbFont != nullptr ? hb_face_reference(hb_font_get_face(font->hbFont))
                                              : hb_ft_face_create_referenced(font->face);
    if (font->hbFont != nullptr) hb_font_destroy(font->hbFont);
    font->hbFont = hb_font_create(face);
    hb_face_destroy(face);
    hb_ot_font_set_funcs(font->hbFont);
    const auto upem = static_cast<int>(hb_face_get_upem(face));
    hb_font_set_scale(font->hbFont, upem, upem);
    font->shapesInDesignUnits = true;
    return font->hbFont;
}

// Shapes one run of text without newlines, [start, end) of text, into the
// glyph run, cluster by cluster. A cluster (a ligature, a letter with its
// combining marks) keeps all its characters together on one line; its glyphs
// pair with its characters in order, a character without a glyph of its own
// repeats the cluster's last glyph with no advance (drawn on the same spot),
// and surplus glyphs add their advance to the cluster's last character.
void shapeRun(const char* text, size_t textLength, size_t start, size_t end, hb_font_t* hbFont,
              hb_buffer_t* buffer, hb_direction_t direction, float unitScale, float letterSpacing,
              GlyphRun& run) {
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

        const size_t firstChar = run.chars.size();
        for (size_t pos = cursor; pos < clusterEnd;) {
            char32_t codePoint = 0;
            const size_t length = utf8Decode(text, clusterEnd, pos, &codePoint);
            if (length == 0) {  // not a character: skipped, as everywhere else
                ++pos;
                continue;
            }
            run.chars.push_back(
                {static_cast<uint32_t>(pos), static_cast<uint32_t>(length), 0.0F, 0});
            pos += length;
        }
        cursor = clusterEnd;
        const unsigned glyphs = last - first;
        const size_t charCount = run.chars.size() - firstChar;
        if (charCount == 0) {
            first = last;
            continue;
        }

        float glyphAdvance = 0;
        for (unsigned g = first; g < last; ++g) {
            glyphAdvance += static_cast<float>(positions[g].x_advance) * unitScale;
        }
        const float clusterAdvance = glyphAdvance + letterSpacing * static_cast<float>(charCount);
        run.clusters.push_back(
            {static_cast<uint32_t>(firstChar), static_cast<uint32_t>(charCount), clusterAdvance});

        for (size_t k = 0; k < charCount; ++k) {
            float advance = letterSpacing;
            int glyphId = 0;
            if (glyphs > 0) {
                const unsigned own = first + static_cast<unsigned>(std::min<size_t>(k, glyphs - 1));
                glyphId = static_cast<int>(infos[own].codepoint);
                if (k < glyphs) advance += static_cast<float>(positions[own].x_advance) * unitScale;
                if (k + 1 == charCount) {
                    for (size_t g = first + k + 1; g < last; ++g) {
                        advance += static_cast<float>(positions[g].x_advance) * unitScale;
                    }
                }
            }
            GlyphRun::Char& c = run.chars[firstChar + k];
            c.advance = advance;
            c.glyphId = glyphId;
        }
        first = last;
    }
}

// Shapes the whole text: each run between newlines on its own (a newline is
// never part of a line and ends the line it is on). Every glyph placed is
// recorded in the font record for subsetting: each character lands on some
// line at every width.
void shapeText(GlyphRun& run, hb_font_t* hbFont, hb_buffer_t* buffer, float unitScale) {
    const char* text = run.text;
    const size_t length = run.textLength;
    // Room for every character (at most one per byte that starts one) and
    // every cluster, once: the runs of a long document add up.
    size_t starts = 0;
    for (size_t i = 0; i < length; ++i) {
        starts += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 ? 1 : 0;
    }
    run.chars.reserve(starts);
    run.clusters.reserve(starts);
    const hb_direction_t direction = run.rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR;
    for (size_t start = 0; start <= length;) {
        const void* newline = std::memchr(text + start, '\n', length - start);
        const size_t end = newline == nullptr ? length : static_cast<const char*>(newline) - text;
        if (end > start) {
            shapeRun(text, length, start, end, hbFont, buffer, direction, unitScale,
                     run.letterSpacing, run);
        }
        if (newline == nullptr) break;
        run.clusters.push_back({static_cast<uint32_t>(run.chars.size()), 0, 0.0F});
        start = end + 1;
    }
    FontRecord& font = *run.font;
    for (const GlyphRun::Char& c : run.chars) {
        const int glyph = c.glyphId;
        if (glyph < 0 || glyph > 0xFFFF) {
            font.usedGlyphs.insert(glyph);
            continue;
        }
        const auto index = static_cast<size_t>(glyph);
        if (index < font.glyphRecorded.size() && font.glyphRecorded[index]) continue;
        if (index >= font.glyphRecorded.size()) font.glyphRecorded.resize(0x10000);
        font.glyphRecorded[index] = true;
        font.usedGlyphs.insert(glyph);
    }
}

// FNV-1a of the bytes.
uint64_t hashBytes(const char* bytes, size_t length) {
    uint64_t hash = 14695981039346656037ULL;
    for (size_t i = 0; i < length; ++i) {
        hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ULL;
    }
    return hash;
}

// Where one line lies in the glyph run, and its measurements.
struct LineSpan {
    uint32_t firstChar = 0;
    uint32_t endChar = 0;
    float x = 0;      // the line's end
    float width = 0;  // running maximum of the line ends so far; 0 for an empty line
    float top = 0;
};

// Breaks the run into lines at the available width (when it wraps) and at
// every newline. A cluster that does not fit on a line that has already
// something (or nothing) on it starts the next line.
std::vector<LineSpan> breakLines(const GlyphRun& run, bool wraps, float available,
                                 float lineAdvance, float& widest) {
    std::vector<LineSpan> spans;
    LineSpan current;
    float topAcc = 0;
    auto breakLine = [&](uint32_t nextChar) {
        spans.push_back(current);
        topAcc += lineAdvance;
        current = LineSpan();
        current.firstChar = nextChar;
        current.endChar = nextChar;
        current.top = topAcc;
    };
    for (const GlyphRun::Cluster& cluster : run.clusters) {
        if (cluster.charCount == 0) {
            breakLine(cluster.firstChar);
            continue;
        }
        if (wraps && current.x + cluster.advance > available) breakLine(cluster.firstChar);
        for (uint32_t k = 0; k < cluster.charCount; ++k) {
            current.x += run.chars[cluster.firstChar + k].advance;
            widest = std::max(widest, current.x);
        }
        current.endChar = cluster.firstChar + cluster.charCount;
        current.width = widest;
    }
    spans.push_back(current);
    return spans;
}

// The line of a span, with its characters' text, advances and glyphs.
TextLine makeLine(const GlyphRun& run, const LineSpan& span, FontRecord* font, float fontHeight,
                  float ascent) {
    TextLine line;
    line.font = font;
    line.top = span.top;
    if (span.endChar == span.firstChar) return line;
    line.fontHeight = fontHeight;
    line.ascent = ascent;
    line.width = span.width;
    const size_t count = span.endChar - span.firstChar;
    line.advances.reserve(count);
    line.glyphIds.reserve(count);
    const GlyphRun::Char& firstChar = run.chars[span.firstChar];
    const GlyphRun::Char& lastChar = run.chars[span.endChar - 1];
    line.text.reserve(lastChar.offset + lastChar.length - firstChar.offset);
    for (uint32_t i = span.firstChar; i < span.endChar; ++i) {
        const GlyphRun::Char& c = run.chars[i];
        line.text.append(run.text + c.offset, c.length);
        line.advances.push_back(c.advance);
        line.glyphIds.push_back(c.glyphId);
    }
    return line;
}

// Aligns the last line in the available width: an offset for right and
// centre, the free room spread over its spaces for justify.
void alignLastLine(TextLine& line, LineSpan& span, Align align, float available, float& widest) {
    if (align == Align::Right) {
        line.offsetX = available - span.x;
    } else if (align == Align::Center) {
        line.offsetX = (available - span.x) * 0.5F;
    } else if (align == Align::Justify && available > span.x) {
        const float room = available - span.x;
        size_t spaces = 0;
        for (char c : line.text) spaces += c == ' ' ? 1 : 0;
        if (spaces == 0) return;
        const float extra = room / static_cast<float>(spaces);
        size_t index = 0;
        for (size_t pos = 0; pos < line.text.size(); ++index) {
            char32_t codePoint = 0;
            const size_t length = utf8Decode(line.text.data(), line.text.size(), pos, &codePoint);
            if (codePoint == U' ') line.advances[index] += extra;
            pos += length == 0 ? 1 : length;
        }
        // The line now reaches the available width: its box must cover it.
        span.x += room;
        widest = std::max(widest, span.x);
        line.width = widest;
    }
}

}  // namespace

ShapingBuffer::~ShapingBuffer() {
    if (buffer != nullptr) hb_buffer_destroy(buffer);
}

hb_buffer_t* ShapingBuffer::get() {
    // HarfBuzz hands out an inert buffer when it has no memory: shaping into
    // it gives no glyphs, as shaping text a font cannot show.
    if (buffer == nullptr) buffer = hb_buffer_create();
    return buffer;
}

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
    // The previous call's lines, in case this call asks for the same again.
    std::vector<TextLine> kept = std::move(node->lines);
    node->lines.clear();
    if (node->text == nullptr || node->text[0] == 0) return {0, 0};
    if (node->layout == nullptr || node->layout->fonts == nullptr) return {0, 0};

    const TextStyle style = readTextStyle(node);
    FontRecord* font = style.family != nullptr ? findOrLoadFont(node->layout->fonts, style.family)
                                               : node->layout->fonts;
    if (!isMeasurableFontSize(style.fontSize)) return {0, 0};
    const bool rightToLeft = YGNodeLayoutGetDirection(yogaNode) == YGDirectionRTL;

    GlyphRun& run = node->layout->glyphRuns[node];
    const size_t textLength = std::strlen(node->text);
    const uint64_t textHash = hashBytes(node->text, textLength);
    if (run.font != font || run.fontSize != style.fontSize ||
        run.letterSpacing != style.letterSpacing || run.rightToLeft != rightToLeft ||
        run.text != node->text || run.textLength != textLength || run.textHash != textHash) {
        run = GlyphRun();
        // The face is set to the exact CSS size (26.6 fixed point), not a
        // whole number of units.
        const auto charSize = static_cast<FT_F26Dot6>(std::lround(style.fontSize * 64.0F));
        if (FT_Set_Char_Size(font->face, 0, charSize, 0, 0) != 0) {
            node->layout->glyphRuns.erase(node);
            return {0, 0};
        }
        run.text = node->text;
        run.textLength = textLength;
        run.textHash = textHash;
        run.font = font;
        run.fontSize = style.fontSize;
        run.letterSpacing = style.letterSpacing;
        run.rightToLeft = rightToLeft;
        hb_font_t* hbFont = designUnitShapingFont(font);
        shapeText(run, hbFont, node->layout->shapingBuffer.get(),
                  style.fontSize / static_cast<float>(hb_face_get_upem(hb_font_get_face(hbFont))));
    }

    const bool wraps = widthMode != YGMeasureModeUndefined;
    // The lines depend on the width only when they wrap (and are aligned).
    const float lineWidth = wraps ? width : 0;
    GlyphRun::Measured& last = run.last;
    if (last.valid && last.wraps == wraps && last.width == lineWidth &&
        last.lineHeightFactor == style.lineHeightFactor &&
        last.align == static_cast<int>(style.align) && last.lines == kept.data() &&
        last.lineCount == kept.size()) {
        node->lines = std::move(kept);
        return {last.resultWidth, last.resultHeight};
    }

    const float unitScale =
        style.fontSize / static_cast<float>(hb_face_get_upem(hb_font_get_face(font->hbFont)));
    const float ascent = static_cast<float>(font->face->ascender) * unitScale;
    float fontHeight = ascent - static_cast<float>(font->face->descender) * unitScale;
    if (fontHeight == 0) fontHeight = style.fontSize;
    const float lineAdvance = style.lineHeightFactor * fontHeight;

    float widest = 0;
    std::vector<LineSpan> spans = breakLines(run, wraps, width, lineAdvance, widest);
    // A last line without characters is neither aligned nor stored.
    const bool lastHasText = spans.back().endChar > spans.back().firstChar;
    if (!lastHasText) spans.pop_back();
    node->lines.reserve(spans.size());
    for (const LineSpan& span : spans) {
        node->lines.push_back(makeLine(run, span, font, fontHeight, ascent));
    }
    // Only the last line is aligned. With an undefined width there is nothing
    // to align against: the line is as wide as itself.
    if (wraps && lastHasText) {
        alignLastLine(node->lines.back(), spans.back(), style.align, width, widest);
    }

    const size_t lineCount = node->lines.size();
    float height = static_cast<float>(lineCount) * lineAdvance;
    if (lineCount > 1 && style.lineHeightFactor > 1) {
        height -= fontHeight * (style.lineHeightFactor - 1);
    }
    last = {true,
            wraps,
            lineWidth,
            style.lineHeightFactor,
            static_cast<int>(style.align),
            node->lines.data(),
            lineCount,
            widest,
            height};
    return {widest, height};
}
