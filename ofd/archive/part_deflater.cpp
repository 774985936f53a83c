#include "ofd/archive/part_deflater.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <exception>
#include <system_error>

#include "base/logger.h"

namespace {

// Texts up to this size that deflate does not shrink are stored as they are
// (the archive reads its sources in pieces of this size and makes the same
// choice for a text that fits in the first piece).
constexpr size_t STORE_LIMIT = 8192;

}  // namespace

// One part: its maker until the text is made, its text until a worker
// deflates it, then the deflated bytes.
struct DeflatedPart {
    PartDeflater::Maker make;
    PackageBudget* budget = nullptr;  // counts the text, when there is one
    std::string text;
    std::string deflated;
    uint32_t crc = 0;
    uint64_t size = 0;
    bool stored = false;  // deflate did not shrink it: the text is kept and handed over plain
    bool ok = false;

    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;

    // Makes the text when a maker was given; deflates it, or keeps it when
    // that does not pay; then wakes the reader.
    void compress();
    // Runs the maker; false (logged) when it fails or throws.
    bool makeText();
    // Records the outcome and wakes the reader.
    void settle(bool succeeded);
    // Waits until compress has run; false when it failed.
    bool wait();
};

bool DeflatedPart::makeText() {
    bool madeText = false;
    try {
        madeText = make(text);
    } catch (const std::exception& error) {
        // Out of memory on this part: the run fails as it would on its own
        // thread. Nothing may leave a task (it runs on a worker, or in the
        // destructor of its group), not even a line that cannot be logged.
        try {
            logErrorFormat("making a package part failed: %s", error.what());
        } catch (const std::exception&) {
        }
    }
    make = nullptr;  // what it refers to may go once the part is done
    return madeText;
}

void DeflatedPart::compress() {
    // Past the package's limit the package is not written: no part is made
    // or deflated any more. A part that cannot be made, or whose text passes
    // the limit, fails the same way.
    if ((budget != nullptr && budget->passed()) || (make && !makeText()) ||
        (budget != nullptr && !budget->count(text.size()))) {
        make = nullptr;
        std::string().swap(text);
        settle(false);
        return;
    }
    bool compressed = false;
    size = text.size();
    crc = static_cast<uint32_t>(
        crc32_z(crc32_z(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text.data()), text.size()));
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL,
                     Z_DEFAULT_STRATEGY) == Z_OK) {
        try {
            deflated.resize(deflateBound(&stream, text.size()));
            stream.next_in = reinterpret_cast<Bytef*>(text.data());
            stream.avail_in = static_cast<uInt>(text.size());
            stream.next_out = reinterpret_cast<Bytef*>(deflated.data());
            stream.avail_out = static_cast<uInt>(deflated.size());
            compressed = text.size() <= UINT32_MAX && deflated.size() <= UINT32_MAX &&
                         deflate(&stream, Z_FINISH) == Z_STREAM_END;
            deflated.resize(stream.total_out);
        } catch (const std::bad_alloc&) {
            compressed = false;
        }
        deflateEnd(&stream);
    }
    bool keep = compressed;
    if (compressed && text.size() <= STORE_LIMIT && deflated.size() >= text.size()) {
        stored = true;  // the archive stores it plain, as it always did
        keep = true;
    }
    if (compressed && !stored) {
        std::string().swap(text);
        deflated.shrink_to_fit();
    } else {
        std::string().swap(deflated);
    }
    settle(keep);
}

void DeflatedPart::settle(bool succeeded) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ok = succeeded;
        done = true;
    }
    finished.notify_all();
}

bool DeflatedPart::wait() {
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [this] { return done; });
    return ok;
}

namespace {

// The archive's view of one part: a source that reads the deflated bytes.
struct PartReader {
    std::shared_ptr<DeflatedPart> part;
    time_t created = 0;
    size_t offset = 0;
    zip_error_t error;

    zip_int64_t fail(int zipError) {
        zip_error_set(&error, zipError, 0);
        return -1;
    }
    const std::string& bytes() const { return part->stored ? part->text : part->deflated; }
};

zip_int64_t readPart(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* reader = static_cast<PartReader*>(state);
    switch (command) {
        case ZIP_SOURCE_OPEN:
            if (!reader->part->wait()) return reader->fail(ZIP_ER_MEMORY);
            reader->offset = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const std::string& bytes = reader->bytes();
            const size_t count = std::min<size_t>(length, bytes.size() - reader->offset);
            std::memcpy(data, bytes.data() + reader->offset, count);
            reader->offset += count;
            return static_cast<zip_int64_t>(count);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            if (!reader->part->wait()) return reader->fail(ZIP_ER_MEMORY);
            auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &reader->error);
            if (stat == nullptr) return -1;
            zip_stat_init(stat);
            const DeflatedPart& part = *reader->part;
            stat->size = part.size;
            stat->mtime = reader->created;
            stat->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            if (!part.stored) {
                // Already deflated: the archive copies the bytes as they are.
                stat->comp_size = part.deflated.size();
                stat->comp_method = ZIP_CM_DEFLATE;
                stat->crc = part.crc;
                stat->valid |= ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
            }
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&reader->error, data, length);
        case ZIP_SOURCE_FREE:
            zip_error_fini(&reader->error);
            delete reader;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return reader->fail(ZIP_ER_OPNOTSUPP);
    }
}

}  // namespace

PartDeflater::PartDeflater(WorkerPool* pool, PackageBudget* budget) : budget(budget), parts(pool) {}

PartDeflater::~PartDeflater() = default;

namespace {

// A source that reads the part; null when libzip cannot make one.
zip_source_t* readerSource(zip_t* archive, const std::shared_ptr<DeflatedPart>& part) {
    auto* reader = new PartReader{part, std::time(nullptr), 0, {}};
    zip_error_init(&reader->error);
    zip_source_t* source = zip_source_function(archive, readPart, reader);
    if (source == nullptr) {
        zip_error_fini(&reader->error);
        delete reader;
    }
    return source;
}

}  // namespace

zip_source_t* PartDeflater::source(zip_t* archive, std::string text) {
    auto part = std::make_shared<DeflatedPart>();
    part->budget = budget;
    part->text = std::move(text);
    zip_source_t* source = readerSource(archive, part);
    if (source != nullptr) hand(part);
    return source;
}

zip_source_t* PartDeflater::source(zip_t* archive, Maker make) {
    auto part = std::make_shared<DeflatedPart>();
    part->budget = budget;
    part->make = std::move(make);
    zip_source_t* source = readerSource(archive, part);
    if (source == nullptr) return nullptr;
    made.push_back(part);
    hand(part);
    return source;
}

void PartDeflater::hand(const std::shared_ptr<DeflatedPart>& part) {
    parts.post([part] { part->compress(); });
}

int PartDeflater::finish() {
    // This thread lends a hand instead of only waiting.
    parts.runAndWait();
    int failures = 0;
    for (const std::shared_ptr<DeflatedPart>& part : made) failures += part->wait() ? 0 : 1;
    made.clear();
    return failures;
}
