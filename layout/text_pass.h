// A stretch of work over one tree (shaping ahead, then laying out) during
// which none of its texts and styles changes, and the shaped texts are kept.
//
// The flexbox engine measures a text node several times in one layout.
// Inside a pass each text is shaped once, ahead of the layout
// (text_preshape.h) or at its first measuring, and every later measuring of
// the pass takes the run as it is, without reading the text or the style
// again. The runs go with the pass: outside any pass nothing is kept, and
// each measuring shapes the text and style the node has then.
//
// PAGINOR_NO_KEPT_SHAPING (base/speed_switches.h) keeps no runs in any pass:
// nothing is shaped ahead, and every measuring shapes its text.
#pragma once

#include "base/speed_switches.h"
#include "layout/glyph_run.h"
#include "layout/layout_result.h"

class TextPass {
  public:
    // Opens a pass over the result's tree; its runs are dropped when it ends.
    explicit TextPass(LayoutResult& result) : result(result), outer(result.glyphRuns) {
        result.glyphRuns = speedPieceOff(SpeedPiece::KeptShaping) ? nullptr : &runs;
    }
    ~TextPass() {
        result.glyphRuns = outer;
        if (outer != nullptr) outer->forgetMeasurings();
    }
    TextPass(const TextPass&) = delete;
    TextPass& operator=(const TextPass&) = delete;

  private:
    LayoutResult& result;
    GlyphRunCache* outer;  // the runs of the pass this one is inside, if any
    GlyphRunCache runs;
};
