// Shaping every text of a flexbox tree before it is laid out.
#pragma once

#include <yoga/Yoga.h>

#include "app/worker_pool.h"

// Shapes the text of every measured node under root into its glyph run, so
// that text measuring during layout only breaks lines. Shaping does not
// depend on the width, and each text is independent of the others, so long
// documents are shaped on the pool's workers and the calling thread (as many
// threads as the pool's size; without a pool on the calling thread alone);
// the outcome is the same with any number. A text whose direction the
// layout later settles otherwise is shaped again when it is measured. Main
// thread: fonts are loaded and glyphs recorded here, never on the helpers.
void preshapeTexts(YGNodeRef root, WorkerPool* pool);
