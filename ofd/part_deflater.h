// Compression of the package's XML parts on worker threads.
//
// The conversion serialises each part on its own thread, hands the text over
// and goes on with the next part. A worker deflates the text exactly as the
// archive would (raw deflate at the best compression and the largest memory
// level) and frees it; when the archive is closed, on the conversion's thread,
// it copies the compressed bytes as they are. So the entries, their order and
// every byte of the package are the same for any number of workers, and the
// whole text of the parts is never held at once.
#pragma once

#include <zip.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct DeflatedPart;

class PartDeflater {
  public:
    // `threads` workers; with 1 (or 0) every part is deflated on the calling
    // thread when it is handed over.
    explicit PartDeflater(unsigned threads);
    // Deflates every part handed over that is not done yet, then stops the
    // workers: an archive still open can always be closed.
    ~PartDeflater();
    PartDeflater(const PartDeflater&) = delete;
    PartDeflater& operator=(const PartDeflater&) = delete;

    // A source for the archive that yields the text deflated; the archive
    // owns it. Reading it waits until a worker is done with the text. Null,
    // with the archive's error set, when no source can be made.
    zip_source_t* source(zip_t* archive, std::string text);

  private:
    void work();
    void startWorkers();

    unsigned threads;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<DeflatedPart>> queue;
    std::vector<std::thread> workers;
    bool stopping = false;
};

// The threads part compression uses unless told otherwise: the machine's
// hardware threads, at least 1 and at most 4.
unsigned defaultDeflateThreads();
