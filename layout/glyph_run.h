// The shaped text of a text node, kept between measuring calls.
//
// The flexbox engine measures a text node several times, at different
// widths; shaping does not depend on the width. So each text is shaped once
// for its font, size, letter spacing and direction, and every measuring call
// breaks lines from the kept glyph run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "layout/text_line.h"

struct DOMNode;
struct FontRecord;
struct hb_buffer_t;
struct hb_font_t;

struct GlyphRun {
    // One character of the text, in text order.
    struct Char {
        uint32_t offset;  // its bytes in the text
        uint32_t length;
        // Glyph advance plus letter spacing; in a cluster of several
        // characters, the cluster's advance on its last character and 0 on
        // the others (in one of as many glyphs as characters, each but the
        // last advances by its own glyph, the last by the rest).
        float advance;
    };
    // Characters that stay together on one line (a ligature, a letter with
    // its combining marks). A cluster without characters is a newline.
    struct Cluster {
        uint32_t firstChar;
        uint32_t charCount;
        float advance;  // what the cluster adds to a line, for wrapping
    };

    // What the run was shaped from: the node's text (its address, length and
    // a hash of its bytes, so that a replaced text is shaped anew) and style.
    const char* text = nullptr;
    size_t textLength = 0;
    uint64_t textHash = 0;
    // Whether textHash holds the hash: a run keyed inside a text pass without
    // it serves that pass alone, and is shaped anew when checked after it.
    bool textHashed = false;
    FontRecord* font = nullptr;
    float fontSize = 0;
    float letterSpacing = 0;
    bool rightToLeft = false;
    // The rest of the style measuring reads: lines are broken with these
    // (they do not change the shaping).
    float lineHeightFactor = 1;
    int align = 0;
    // The text pass in which the run was last found to hold the node's text
    // and style (0: none). Within that pass it still does.
    uint64_t checkedPass = 0;
    // Whether the run's glyphs are in the font's subset list: once it is
    // first measured (a text shaped ahead may never be laid out).
    bool glyphsRecorded = false;

    std::vector<Char> chars;
    std::vector<Cluster> clusters;
    // The glyphs of the characters, cluster by cluster in text order.
    std::vector<int32_t> glyphs;
    // The clusters that are not one character drawn by one glyph, with their
    // place in chars and glyphs; every other character has the glyph that
    // follows the glyphs of the characters before it.
    std::vector<TextCluster> joined;

    // The latest measuring of the run: the flexbox engine often asks again
    // for the same width (once for the flex basis, once for the final size),
    // and then the node's lines from that call, when nothing took them since,
    // still hold.
    struct Measured {
        bool valid = false;
        bool wraps = false;
        float width = 0;  // 0 when the lines do not wrap
        float lineHeightFactor = 0;
        int align = 0;
        const void* lines = nullptr;  // the node's lines as that call left them
        size_t lineCount = 0;
        float resultWidth = 0;
        float resultHeight = 0;
    } last;
};

// The runs of one layout, by text node. Each node keeps the place of its run
// (DOMNode::glyphRunSlot), so that measuring finds it without a look-up. Runs
// are only ever added, and stay where they are as long as the cache. Cleared
// once the layout is done.
class GlyphRunCache {
  public:
    // The node's run; null when it has none.
    GlyphRun* find(const DOMNode* node);
    // The node's run, a new empty one when it has none.
    GlyphRun& runOf(DOMNode* node);
    void swap(GlyphRunCache& other) noexcept { entries.swap(other.entries); }

  private:
    struct Entry {
        const DOMNode* node;
        GlyphRun run;
    };
    std::deque<Entry> entries;
};

// One HarfBuzz buffer for every shaping of a layout: a buffer made for each
// text cost more than shaping the text (it grows by reallocation every time).
class ShapingBuffer {
  public:
    ShapingBuffer() = default;
    ShapingBuffer(const ShapingBuffer&) = delete;
    ShapingBuffer& operator=(const ShapingBuffer&) = delete;
    ~ShapingBuffer();
    // The buffer, made on first use.
    hb_buffer_t* get();

  private:
    hb_buffer_t* buffer = nullptr;
};
