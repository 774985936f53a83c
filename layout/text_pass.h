// A stretch of work over one tree (shaping ahead, then laying out) during
// which none of its texts and styles changes.
//
// The flexbox engine measures a text node several times in one layout. Each
// measuring would check that the node's glyph run still belongs to its text
// (hashing every byte) and read its style again (a walk up the tree and
// number parsing); inside a pass a run checked once stays good, so the later
// measurings of that pass take it as it is. Outside any pass every measuring
// checks.
#pragma once

#include <cstdint>

#include "layout/layout_result.h"

class TextPass {
  public:
    // Opens a pass over the result's tree, a new one each time.
    explicit TextPass(LayoutResult& result) : result(result) {
        result.textPass = ++result.textPasses;
    }
    ~TextPass() { result.textPass = 0; }
    TextPass(const TextPass&) = delete;
    TextPass& operator=(const TextPass&) = delete;

  private:
    LayoutResult& result;
};
