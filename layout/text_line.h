// One line of shaped text, as text measuring makes it and text objects copy it.
//
// A line keeps its characters and its glyphs apart. Most characters are drawn
// by one glyph each; the others form clusters (a ligature: several characters,
// one glyph; a letter with combining marks; a character drawn by several
// glyphs), which the line lists. Every character outside them has one glyph of
// its own, in text order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FontRecord;

enum class TextAlign : uint8_t { Left, Right, Center, Justify };

// Characters drawn together by their glyphs, anything but one character to
// one glyph. Positions count within the line's characters and glyphs.
struct TextCluster {
    uint32_t firstChar = 0;
    uint32_t charCount = 0;
    uint32_t firstGlyph = 0;
    uint32_t glyphCount = 0;

    bool operator==(const TextCluster&) const = default;
};

struct TextLine {
    // One per character: glyph advance plus letter spacing. A cluster's
    // advance is on its last character; the others advance 0, except in a
    // cluster of as many glyphs as characters, where glyph k is drawn at
    // character k and each but the last advances by its own glyph.
    std::vector<float> advances;
    std::vector<int> glyphIds;          // the glyphs of the characters, in text order
    std::vector<TextCluster> clusters;  // in text order; empty in most lines
    std::string text;                   // UTF-8 characters of the line (never a newline)
    FontRecord* font = nullptr;         // the font the line was measured with
    float fontHeight = 0;
    float ascent = 0;
    float width = 0;    // widest x reached so far in the whole text (running maximum)
    float offsetX = 0;  // alignment offset; non-zero only in the last line, once aligned
    float top = 0;      // y of the line inside the text block
    // Where the line ends before it is aligned (its pen position after the
    // last advance), and the alignment still to apply: measuring sets them
    // on a text's last line only, and alignLastLine applies them.
    float end = 0;
    TextAlign align = TextAlign::Left;
};

// The glyphs before character i, which lies after the cluster before (the last
// cluster ahead of it): every character between them has one glyph of its own.
inline size_t glyphsAfterCluster(const TextCluster& before, size_t i) {
    return before.firstGlyph + before.glyphCount + (i - before.firstChar - before.charCount);
}

// The position in glyphIds of the glyph of character i when the character is
// drawn by one glyph of its own; -1 when it is part of a cluster or beyond the
// line.
long singleGlyphOf(const TextLine& line, size_t i);

// The last character of the cluster that character i belongs to (i itself
// when it is drawn by one glyph of its own).
size_t clusterEndOf(const TextLine& line, size_t i);

// Aligns a text's last line within the width its box was finally given:
// right and centre set offsetX from the room beside the line, justify spreads
// that room over the line's spaces (and the line then reaches the width).
// Measuring cannot do this: the flexbox engine may measure a text at one
// width (a row's, in an at-most measure) and then give its box the text's
// own width without measuring again.
void alignLastLine(TextLine& line, float width);

// Keeps the line's first count characters, with their glyphs and advances;
// a cluster the cut would split is kept whole. Returns how many characters
// are kept.
size_t keepFirstCharacters(TextLine& line, size_t count);
