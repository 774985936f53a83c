// Shaping every text of a flexbox tree before it is laid out.
#pragma once

#include <yoga/Yoga.h>

// Shapes the text of every measured node under root into its glyph run, so
// that text measuring during layout only breaks lines. Shaping does not
// depend on the width, and each text is independent of the others, so long
// documents are shaped on up to `threads` threads (the calling one among
// them); the outcome is the same with any number. A text whose direction the
// layout later settles otherwise is shaped again when it is measured. Main
// thread: fonts are loaded and glyphs recorded here, never on the helpers.
void preshapeTexts(YGNodeRef root, unsigned threads);
