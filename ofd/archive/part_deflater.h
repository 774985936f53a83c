// Making and compression of the package's XML parts on worker threads.
//
// The conversion adds each part to the archive in the package's order and
// goes on with the next one. A part is handed over as its text (serialised on
// the conversion's thread) or as a function that makes the text (a page part:
// a worker builds and serialises it). A worker deflates the text exactly as
// the archive would (raw deflate at the best compression and the largest
// memory level) and frees it; when the archive is closed, on the conversion's
// thread, it copies the compressed bytes as they are. So the entries, their
// order and every byte of the package are the same for any number of
// workers, and the whole text of the parts is never held at once: a part's
// text lives from its making to its deflating, one part per thread at a time.
#pragma once

#include <zip.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/worker_pool.h"
#include "ofd/archive/package_budget.h"

struct DeflatedPart;

class PartDeflater {
  public:
    // The parts are made and deflated on the pool's workers; without a pool
    // (null) each is done on the calling thread when it is handed over. Each
    // part's text is counted in the budget (when there is one) before it is
    // deflated; once the budget is passed, no part is made or deflated any
    // more and each fails.
    explicit PartDeflater(WorkerPool* pool, PackageBudget* budget = nullptr);
    // Makes and deflates every part handed over that is not done yet: an
    // archive still open can always be closed.
    ~PartDeflater();
    PartDeflater(const PartDeflater&) = delete;
    PartDeflater& operator=(const PartDeflater&) = delete;

    // Makes a part's text into the string given (empty); false when it
    // cannot, after logging why. Run on a worker thread, or on the calling
    // thread, at most once; it may only read what every other maker reads.
    using Maker = std::function<bool(std::string& text)>;

    // A source for the archive that yields the text deflated; the archive
    // owns it. Reading it waits until a worker is done with the text. Null,
    // with the archive's error set, when no source can be made.
    zip_source_t* source(zip_t* archive, std::string text);
    // The same for a part whose text the maker makes (on a worker, in the
    // order the parts are handed over). Call finish before anything the
    // maker reads changes or goes.
    zip_source_t* source(zip_t* archive, Maker make);

    // Makes and deflates, on the calling thread, the parts no worker has
    // taken yet, and waits for the others; then no maker runs any more. The
    // number of parts handed over as makers since the last call whose text
    // could not be made or deflated.
    int finish();

  private:
    // Queues the part for a worker, or does it here when there is none.
    void hand(const std::shared_ptr<DeflatedPart>& part);

    PackageBudget* const budget;
    // The parts handed over as makers since the last finish (conversion's thread only).
    std::vector<std::shared_ptr<DeflatedPart>> made;
    // Last: it waits for the workers before anything they use goes.
    WorkGroup parts;
};
