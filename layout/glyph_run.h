// The shaped text of a text node, kept for one layout.
//
// The flexbox engine measures a text node several times, at different
// widths; shaping does not depend on the width. So inside a text pass
// (text_pass.h) each text is shaped once, ahead of the layout or at its first
// measuring, for its font, size, letter spacing and direction, and every
// measuring breaks lines from the kept glyph run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "layout/text_line.h"
#include "layout/text_shaping.h"

struct DOMNode;
struct FontRecord;
struct hb_buffer_t;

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

    // What the run was shaped from: the node's text, its font and style (the
    // line height and alignment do not change the shaping; lines are broken
    // with them) and the direction. A run without a font holds no shaping.
    const char* text = nullptr;
    size_t textLength = 0;
    FontRecord* font = nullptr;
    TextStyle style;
    bool rightToLeft = false;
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

    // The last measuring of a run its pass keeps. The flexbox engine often
    // asks for the same width again; the node's lines are still the ones that
    // measuring made, because only measuring writes them and a measuring that
    // does not take this run forgets it (text.cpp).
    struct Measured {
        bool valid = false;
        bool wraps = false;
        float width = 0;  // the width the lines were broken at; 0 unwrapped
        float resultWidth = 0;
        float resultHeight = 0;
    };
    Measured last;
};

// The runs of one text pass, by text node. Each node keeps the place of its
// run (DOMNode::glyphRunSlot), so that measuring finds it without a look-up.
// Runs are only ever added, and stay where they are as long as the cache.
class GlyphRunCache {
  public:
    // The node's run; null when it has none.
    GlyphRun* find(const DOMNode* node);
    // The node's run, a new empty one when it has none.
    GlyphRun& runOf(DOMNode* node);
    // Forgets the last measuring of every run: a pass inside this one has
    // written the nodes' lines from its own runs.
    void forgetMeasurings();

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
