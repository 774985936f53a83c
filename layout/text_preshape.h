// Shaping every text of a flexbox tree while it is laid out.
#pragma once

#include <yoga/Yoga.h>

#include <atomic>
#include <cstddef>
#include <deque>

#include "app/worker_pool.h"
#include "layout/glyph_run.h"

// Shapes the text of every measured node under root into its glyph run, so
// that text measuring during layout only breaks lines. Shaping does not
// depend on the width, and each text is independent of the others, so the
// texts of long documents are handed to the pool's workers, which shape them
// in document order while the calling thread lays the tree out: measuring
// takes a text a worker has shaped, waits for one a worker is shaping, and
// shapes one no worker has begun itself. Short documents, and any without a
// pool, are shaped on the calling thread before the object is made. The
// outcome is the same with any number of threads. A text whose direction
// the layout later settles otherwise is shaped again when it is measured.
// Main thread: fonts are loaded and glyphs recorded there, never on workers.
// The object must live until the layout is done; its end stops the workers
// and leaves every text not shaped by then to be shaped when measured.
class ShapingAhead {
  public:
    ShapingAhead(YGNodeRef root, WorkerPool* pool);
    ~ShapingAhead();
    ShapingAhead(const ShapingAhead&) = delete;
    ShapingAhead& operator=(const ShapingAhead&) = delete;

  private:
    struct Job {
        GlyphRun* run = nullptr;
        ShapingTicket ticket;
    };
    void shapeOnWorker();

    std::deque<Job> jobs;  // never moved: runs point at their tickets
    std::atomic<size_t> next{0};
    std::atomic<bool> stopping{false};
    WorkGroup helpers;
};

// Settles the run's ticket, if it has one, before the run is read: shapes
// it here when no worker has begun it, or waits for the worker that has. A
// run a worker could not shape is left empty, to be keyed and shaped anew.
void settleShapingAhead(GlyphRun& run, hb_buffer_t* buffer);
