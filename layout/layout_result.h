// What the layout pipeline leaves behind for one conversion.
#pragma once

#include <yoga/Yoga.h>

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
    // The shaped texts of the open text pass (layout/text_pass.h); null when
    // none is open, or it keeps none.
    GlyphRunCache* glyphRuns = nullptr;
    ShapingBuffer shapingBuffer;
};
