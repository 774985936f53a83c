// Text measuring: shapes a text node's text, breaks it into lines at the
// available width and at every newline, and stores the lines in the node.
#pragma once

#include <yoga/Yoga.h>

struct DOMNode;
struct TokenList;

// The font size of text whose node and ancestors declare none.
inline constexpr float DEFAULT_FONT_SIZE = 3.0F;

// Beyond this the 26.6 size no longer fits FreeType's limits.
inline constexpr float MAX_FONT_SIZE = 10000.0F;

// Whether text of this size is measured (and so drawn) at all: finite, from
// 0 to MAX_FONT_SIZE.
inline bool isMeasurableFontSize(float size) {
    return size >= 0 && size <= MAX_FONT_SIZE;
}

// The size a text is measured at, from the tokens of its nearest "font-size"
// declaration (null when there is none): the leading number of the first
// token, 0 when it does not start with one.
float textFontSize(const TokenList* fontSize);

// The Yoga measure function of every measured text node (isMeasuredText).
// Replaces the node's lines, records the glyphs used in the font record, and
// returns the size of the text block: its widest line, whatever the text's
// alignment. The last line records its alignment, applied once the layout
// has given the box its width (alignLastLine, text_line.h). Main thread only: the font faces are
// shared by every node and resized on each call.
YGSize measureText(YGNodeConstRef node, float width, YGMeasureMode widthMode, float height,
                   YGMeasureMode heightMode);
