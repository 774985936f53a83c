#include "layout/text_shaping.h"

#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "base/utf8.h"
#include "layout/css_property_ids.h"
#include "layout/dom.h"
#include "layout/fonts.h"
#include "layout/glyph_run.h"
#include "layout/layout_result.h"

namespace {

// The token's leading number; false when it does not start with one.
bool leadingNumber(const char* token, float* value) {
    char* end = nullptr;
    const double parsed = std::strtod(token, &end);
    if (end == token) return false;
    *value = static_cast<float>(parsed);
    return true;
}

// Shapes one segment of text without newlines, [start, end) of text, into the
// glyph run, cluster by cluster. A cluster (a ligature, a letter with its
// combining marks) keeps all its characters together on one line and all its
// glyphs with them; its advance goes on its last character, the others
// advance 0, so that all its characters stand where its glyphs are drawn
// (unless each character has a glyph of its own, below).
void shapeSegment(const char* text, size_t textLength, size_t start, size_t end, hb_font_t* hbFont,
                  hb_buffer_t* buffer, hb_direction_t direction, float unitScale,
                  float letterSpacing, GlyphRun& run) {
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
            run.chars.push_back({static_cast<uint32_t>(pos), static_cast<uint32_t>(length), 0.0F});
            pos += length;
        }
        cursor = clusterEnd;
        const unsigned glyphs = last - first;
        const size_t charCount = run.chars.size() - firstChar;
        if (charCount == 0) {  // glyphs of bytes that are no character
            first = last;
            continue;
        }

        float glyphAdvance = 0;
        const size_t firstGlyph = run.glyphs.size();
        for (unsigned g = first; g < last; ++g) {
            glyphAdvance += static_cast<float>(positions[g].x_advance) * unitScale;
            run.glyphs.push_back(static_cast<int32_t>(infos[g].codepoint));
        }
        const float clusterAdvance = glyphAdvance + letterSpacing * static_cast<float>(charCount);
        run.clusters.push_back(
            {static_cast<uint32_t>(firstChar), static_cast<uint32_t>(charCount), clusterAdvance});
        run.chars.back().advance = clusterAdvance;
        if (charCount != 1 || glyphs != 1) {
            run.joined.push_back({static_cast<uint32_t>(firstChar),
                                  static_cast<uint32_t>(charCount),
                                  static_cast<uint32_t>(firstGlyph), glyphs});
        }
        if (charCount > 1 && glyphs == charCount) {
            // As many glyphs as characters (a base and a mark that no glyph of
            // the font composes): a reader pairs glyph k with character k and
            // draws it where the advances put the character, so each character
            // but the last advances by its own glyph, the last by the rest.
            float before = 0;
            for (size_t k = 0; k + 1 < charCount; ++k) {
                const float own = static_cast<float>(positions[first + k].x_advance) * unitScale;
                run.chars[firstChar + k].advance = own;
                before += own;
            }
            run.chars.back().advance = clusterAdvance - before;
        }
        first = last;
    }
}

// The most combining marks shaped after one character. HarfBuzz attaches each
// mark by looking back over the marks before it, so a run of n marks costs
// n * n: 50,000 marks after one letter took four seconds. Longer runs are
// shaped in pieces of this many marks, each piece standing alone. Text in any
// script needs far fewer (Unicode's stream-safe text allows 30 in a row).
constexpr unsigned MAX_MARKS_SHAPED_TOGETHER = 30;

bool isMark(char32_t codePoint) {
    // Every combining mark lies at U+0300 or above; the CJK ideographs, most
    // of a document's text, hold none.
    if (codePoint < 0x300 || (codePoint >= 0x4E00 && codePoint <= 0x9FFF)) return false;
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), codePoint)) {
        case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
            return true;
        default:
            return false;
    }
}

// Where the piece of [start, end) to shape at once ends: end, or the start of
// the mark that follows MAX_MARKS_SHAPED_TOGETHER marks in a row.
size_t shapingPieceEnd(const char* text, size_t start, size_t end) {
    unsigned marks = 0;
    for (size_t pos = start; pos < end;) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {  // ASCII: no mark
            marks = 0;
            ++pos;
            continue;
        }
        char32_t codePoint = 0;
        const size_t length = utf8Decode(text, end, pos, &codePoint);
        if (length == 0) {
            ++pos;
            continue;
        }
        if (!isMark(codePoint)) {
            marks = 0;
        } else if (++marks > MAX_MARKS_SHAPED_TOGETHER && pos > start) {
            return pos;
        }
        pos += length;
    }
    return end;
}

}  // namespace

float textFontSize(const TokenList* fontSize) {
    const char* token = firstToken(fontSize);
    if (token == nullptr) return DEFAULT_FONT_SIZE;
    float size = 0;
    leadingNumber(token, &size);
    return size;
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
            style.align = TextAlign::Right;
        } else if (keyword == "center") {
            style.align = TextAlign::Center;
        } else if (keyword == "justify") {
            style.align = TextAlign::Justify;
        }
    }
    style.family = firstToken(found[4]);
    return style;
}

FontRecord* textFont(const DOMNode* node, const TextStyle& style) {
    return style.family != nullptr ? findOrLoadFont(node->layout->fonts, style.family)
                                   : node->layout->fonts;
}

void keyRun(GlyphRun& run, const DOMNode* node, FontRecord* font, const TextStyle& style,
            bool rightToLeft) {
    run = GlyphRun();
    run.text = node->text;
    run.textLength = std::strlen(node->text);
    run.font = font;
    run.style = style;
    run.rightToLeft = rightToLeft;
}

bool runShapedFor(const GlyphRun& run, bool rightToLeft) {
    return run.font != nullptr && run.rightToLeft == rightToLeft;
}

bool fontTakesSize(FontRecord* font, float fontSize) {
    // The face is set to the exact CSS size (26.6 fixed point), not a whole
    // number of units.
    const auto charSize = static_cast<FT_F26Dot6>(std::lround(fontSize * 64.0F));
    return FT_Set_Char_Size(font->face, 0, charSize, 0, 0) == 0;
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
    hb_font_make_immutable(font->hbFont);
    font->shapesInDesignUnits = true;
    return font->hbFont;
}

bool shapesOnAnyThread(const FontRecord* font) {
    // HarfBuzz takes a face whose stream has no read function straight from
    // its memory; any other would read each table through FreeType.
    return font->face != nullptr && font->face->stream != nullptr &&
           font->face->stream->read == nullptr;
}

void shapeRun(GlyphRun& run, hb_font_t* hbFont, hb_buffer_t* buffer) {
    const float unitScale =
        run.style.fontSize / static_cast<float>(hb_face_get_upem(hb_font_get_face(hbFont)));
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
    run.glyphs.reserve(starts);
    const hb_direction_t direction = run.rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR;
    for (size_t start = 0; start <= length;) {
        const void* newline = std::memchr(text + start, '\n', length - start);
        const size_t end = newline == nullptr ? length : static_cast<const char*>(newline) - text;
        for (size_t piece = start; piece < end;) {
            const size_t pieceEnd = shapingPieceEnd(text, piece, end);
            shapeSegment(text, length, piece, pieceEnd, hbFont, buffer, direction, unitScale,
                         run.style.letterSpacing, run);
            piece = pieceEnd;
        }
        if (newline == nullptr) break;
        run.clusters.push_back({static_cast<uint32_t>(run.chars.size()), 0, 0.0F});
        start = end + 1;
    }
}

void recordRunGlyphs(const GlyphRun& run) {
    FontRecord& font = *run.font;
    for (const int glyph : run.glyphs) {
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
