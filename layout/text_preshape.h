// Shaping every text of a flexbox tree before it is laid out.
#pragma once

#include <yoga/Yoga.h>

#include "base/worker_pool.h"

// Shapes the text of every measured node under root into its glyph run, so
// that text measuring during layout only breaks lines. Shaping does not
// depend on the width, and each text is independent of the others, so the
// texts of long documents are shared out between the pool's workers and the
// calling thread; the call returns once every text is shaped. Short
// documents, and any without a pool, are shaped on the calling thread. The
// outcome is the same with any number of threads. A text whose direction the
// layout later settles otherwise, or that could not be shaped for want of
// memory, is shaped again when it is measured. The runs are kept in the open
// text pass (text_pass.h); outside one, or in one that keeps none, nothing is
// shaped. Main thread: fonts are loaded and glyphs recorded there, never on
// workers.
void shapeTextsAhead(YGNodeRef root, WorkerPool* pool);
