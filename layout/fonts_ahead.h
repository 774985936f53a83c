// The default font, opened on a worker while the conversion's thread reads
// its input and parses the HTML: opening a large CJK collection and making
// its shaping font takes about a millisecond that the layout would otherwise
// wait for.
#pragma once

#include "app/worker_pool.h"
#include "layout/fonts.h"

class FontsAhead {
  public:
    // Starts opening the configured default font on the pool (here, at once,
    // without workers). Nothing is opened without a configuration.
    explicit FontsAhead(WorkerPool* pool);
    // Waits for the worker and releases a font nobody took.
    ~FontsAhead();
    FontsAhead(const FontsAhead&) = delete;
    FontsAhead& operator=(const FontsAhead&) = delete;

    // The font manager, as createFontManager makes it (and logs its faults),
    // with the font opened ahead when it is the one the configuration names.
    FontRecord* take();

  private:
    WorkGroup group;
    nlohmann::json fontSection;  // the worker's own copy
    FontRecord* opened = nullptr;
};
