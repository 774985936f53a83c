// Shaping a text node's text into its glyph run: the text's style, the font it
// is shaped with, and the run itself. Text measuring breaks lines from the run;
// the shaping pass before layout (text_preshape.h) fills runs ahead, on several
// threads.
#pragma once

#include "layout/text.h"
#include "layout/text_line.h"

struct DOMNode;
struct FontRecord;
struct GlyphRun;
struct hb_buffer_t;
struct hb_font_t;

// What text measuring reads from the nearest declarations of a text node and
// its ancestors.
struct TextStyle {
    float letterSpacing = 0;
    float fontSize = DEFAULT_FONT_SIZE;
    float lineHeightFactor = 1.0F;
    TextAlign align = TextAlign::Left;
    const char* family = nullptr;
};

TextStyle readTextStyle(const DOMNode* node);

// The font record the node's text is shaped with: its family's, loaded on
// first use, or the head of the chain. Main thread only.
FontRecord* textFont(const DOMNode* node, const TextStyle& style);

// Empties the run and keys it to the node's text, in this font, style and
// direction, ready to shape.
void keyRun(GlyphRun& run, const DOMNode* node, FontRecord* font, const TextStyle& style,
            bool rightToLeft);

// Whether the run holds a shaping in this direction.
bool runShapedFor(const GlyphRun& run, bool rightToLeft);

// Whether the font's face takes this size (FreeType's 26.6 limits); text in a
// size it refuses is not measured.
bool fontTakesSize(FontRecord* font, float fontSize);

// The record's shaping font in design units, made on first use. Main thread only.
hb_font_t* designUnitShapingFont(FontRecord* font);

// Whether several threads may shape with the record's shaping font at once:
// HarfBuzz reads the font's tables from memory (FreeType maps font files)
// rather than through FreeType's stream, which is not safe to share.
bool shapesOnAnyThread(const FontRecord* font);

// Shapes the keyed run's text into its characters and clusters. It touches
// only the run and the buffer, so different runs may be shaped on different
// threads at once (with fonts that shape on any thread).
void shapeRun(GlyphRun& run, hb_font_t* hbFont, hb_buffer_t* buffer);

// Records the run's glyphs in its font record, for subsetting: each character
// lands on some line at every width. Main thread only.
void recordRunGlyphs(const GlyphRun& run);
