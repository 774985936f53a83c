// What the layout pipeline leaves behind for one conversion.
#pragma once

#include <yoga/Yoga.h>

#include <cstdint>

#include "layout/capped_layout.h"
#include "layout/glyph_run.h"

struct DOMNode;
struct FontRecord;

struct LayoutResult {
    FontRecord* fonts = nullptr;  // head of the font chain
    DOMNode* dom = nullptr;       // root of the node tree
    YGNodeRef yoga = nullptr;     // root of the flexbox tree (its context is the DOM root)
    // Content under the depth cap, laid out apart until CappedLayouts::finish.
    CappedLayouts capped;
    // Shaped texts, kept while the layout measures them.
    GlyphRunCache glyphRuns;
    ShapingBuffer shapingBuffer;
    // The open text pass (see layout/text_pass.h), 0 when none is; and how
    // many were opened, which numbers the next.
    uint64_t textPass = 0;
    uint64_t textPasses = 0;
};
