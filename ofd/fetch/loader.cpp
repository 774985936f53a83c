/*
 * Runs resource tasks on worker threads. Each task is fetched from an http or https URL, decoded
 * from an inline base64 image, subset as a font, or read from a local file beneath the template
 * folder. Every body is held in the fetched map by entry name, its bytes taken from one shared
 * FetchBudget. Bodies reach the archive only in stop(), in the order their tasks were queued.
 * Failures are logged, and their entry names are collected for missingEntries.
 */
#include "ofd/fetch/loader.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/interrupt.h"
#include "base/logger.h"
#include "base/paths.h"
#include "base/redaction.h"
#include "base/thread_memory.h"
#include "base/utf8.h"
#include "ofd/fetch/base64.h"
#include "ofd/fetch/download.h"

namespace {

bool startsWithIgnoringCase(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool isDataUrl(const std::string& source) {
    return startsWithIgnoringCase(source, "data:");
}

bool isRemoteUrl(const std::string& source) {
    return startsWithIgnoringCase(source, "http://") || startsWithIgnoringCase(source, "https://");
}

// Sources that hasUrlScheme accepts are redacted. A data URL that reaches the second test is cut
// after its first comma, and at 64 characters at most, then "..." is appended:
// "data:image/png;base64,AAAA" has its comma at 21 and is shown as "data:image/png;base64,...".
std::string describeSource(const std::string& source) {
    if (hasUrlScheme(source)) return redactUrl(source);
    if (isDataUrl(source)) {
        const size_t comma = source.find(',');
        return source.substr(0, std::min<size_t>(
                                    comma == std::string::npos ? source.size() : comma + 1, 64)) +
               "...";
    }
    return source;
}

// Owns buffer on every path: it is freed here on failure or handed to the archive. A null buffer,
// an empty size or a null zip gives false.
bool addBufferToZip(zip_t* zip, const std::string& entryName, void* buffer, size_t* size) {
    if (buffer == nullptr) return false;
    if (*size == 0 || zip == nullptr) {
        std::free(buffer);
        return false;
    }
    // From here the archive owns the buffer (freep = 1), once a source exists.
    zip_source_t* source = zip_source_buffer(zip, buffer, *size, 1);
    if (source == nullptr) {
        logErrorFormat("adding file to ZIP:%s", entryName.c_str());
        std::free(buffer);
        return false;
    }
    if (zip_file_add(zip, entryName.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
        logErrorFormat("adding file to ZIP:%s", entryName.c_str());
        // The source was made with freep set, so freeing it frees the buffer as well.
        zip_source_free(source);
        return false;
    }
    return true;
}

// A null zip becomes an empty ArchiveSource, so addToZip refuses every body and frees it.
Loader::Loader(zip_t* zip, std::mutex* zipMutex, size_t workerCount, LoaderSettings settings)
    : Loader(zip != nullptr ? ArchiveSource([zip] { return zip; }) : ArchiveSource(), zipMutex,
             workerCount, settings) {}

Loader::Loader(ArchiveSource archive, std::mutex* zipMutex, size_t workerCount,
               LoaderSettings settings)
    : archive(std::move(archive)),
      zipMutex(zipMutex),
      settings(settings),
      folder(templateDir),
      budget(settings.maxFetchedBytes) {
    // The transfer library is opened and set up by the first download (once,
    // before any transfer): a conversion that fetches nothing never loads it.
    // The interrupt signals are the main thread's to take: the workers (and
    // the resolver threads of their downloads) start with them blocked.
    const InterruptsBlocked blocked;
    workers.reserve(workerCount);
    for (size_t i = 0; i < workerCount; ++i) {
        try {
            // Each worker runs run() on this object and is joined in stop(), which the destructor
            // calls.
            workers.emplace_back(&Loader::run, this);
        } catch (const std::system_error& e) {
            // Carry on with the workers that started; with none, stop() does the work.
            logErrorFormat("cannot start a loader thread: %s", e.what());
            break;
        }
    }
}

Loader::~Loader() {
    stop();
}

void Loader::addTask(const Task& task) {
    std::lock_guard<std::mutex> lock(queueMutex);
    // Once stop() has set stopping and joined its workers, nothing would run this task.
    if (stopping.load() && workers.empty()) {
        logErrorFormat("loader stopped, task dropped:%s", task.entryName.c_str());
        return;
    }
    // As the log may name it: a data URL's payload is not kept twice.
    taskOrder.emplace_back(task.entryName, describeSource(task.source));
    // taskOrder fixes the order in which addFetchedToZip adds entries, whatever order the workers
    // finish in.
    tasks.push_back(task);
    queueCondition.notify_one();
}

std::string Loader::resolveLocal(const std::string& source) const {
    return folder.resolve(source);
}

void Loader::stop() {
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        // Set under queueMutex, so a worker between its predicate check and its wait cannot miss
        // this notify.
        stopping.store(true);
        queueCondition.notify_all();
    }
    // Read before the join, because workers is cleared below and the loop after it must know
    // whether any worker existed.
    const bool hadWorkers = !workers.empty();
    for (std::thread& worker : workers) {
        if (worker.joinable()) worker.join();
    }
    workers.clear();
    // No worker ever ran (none could be started): finish the queue here.
    while (!hadWorkers) {
        std::optional<Task> task;
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            if (tasks.empty()) break;
            task.emplace(std::move(tasks.front()));
            tasks.pop_front();
        }
        processGuarded(*task);
    }
    // Runs only after every task has finished, so the fetched map is complete.
    addFetchedToZip();
}

void Loader::addFetchedToZip() {
    std::vector<std::pair<std::string, std::string>> order;
    std::map<std::string, Fetched> files;
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        // Both collections are moved out under their own locks, so the archive work below holds
        // neither lock.
        order.swap(taskOrder);
    }
    {
        std::lock_guard<std::mutex> lock(fetchedMutex);
        files.swap(fetched);
    }
    // With no archive, zip stays null, and addBufferToZip frees each body, which is then logged
    // and recorded as missing.
    zip_t* const zip = files.empty() || !archive ? nullptr : archive();
    std::unique_lock<std::mutex> zipLock;
    // The archive may be shared with other writers; its lock is held for the whole loop.
    if (zipMutex != nullptr) zipLock = std::unique_lock<std::mutex>(*zipMutex);
    for (const auto& [entryName, source] : order) {
        const auto file = files.find(entryName);
        if (file == files.end()) continue;  // failed (logged), or added under an earlier task
        size_t size = file->second.size;
        void* buffer = std::exchange(file->second.buffer, nullptr);
        // Erased, so a later task with the same entry name finds nothing and the final loop cannot
        // free this buffer again.
        files.erase(file);
        // When count refuses the size, the body is freed and the entry is neither added nor
        // recorded as missing.
        if (settings.packageBytes != nullptr && !settings.packageBytes->count(size)) {
            std::free(buffer);
            continue;
        }
        if (addBufferToZip(zip, entryName, buffer, &size)) continue;
        try {
            logErrorFormat("resource not in the package:%s", source.c_str());
            std::lock_guard<std::mutex> lock(missingMutex);
            missing.insert(entryName);
        } catch (...) {
        }
    }
    // Frees whatever is left in files, bodies that no recorded task named.
    for (auto& [name, file] : files) std::free(file.buffer);
}

void Loader::run() {
    readyThreadAllocator();
    for (;;) {
        std::optional<Task> task;
        {
            std::unique_lock<std::mutex> lock(queueMutex);
            // Wakes on a new task or on stop(). Queued tasks are still run after stopping is set,
            // since a worker returns only when the queue is empty.
            queueCondition.wait(lock, [this] { return stopping.load() || !tasks.empty(); });
            if (tasks.empty()) return;  // stopping, and nothing left to do
            task.emplace(std::move(tasks.front()));
            tasks.pop_front();
        }
        processGuarded(*task);
    }
}

// Returns a copy taken under the lock, so callers may read it while workers still insert.
std::set<std::string> Loader::missingEntries() const {
    std::lock_guard<std::mutex> lock(missingMutex);
    return missing;
}

void Loader::processGuarded(const Task& task) noexcept {
    // An exception (an allocation failure) ends this task only; it must never
    // leave the worker thread.
    bool added = false;
    try {
        added = process(task);
    } catch (const std::exception& e) {
        try {
            logErrorFormat("resource task failed:%s: %s", task.entryName.c_str(), e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            logErrorFormat("resource task failed:%s", task.entryName.c_str());
        } catch (...) {
        }
    }
    // Font subsets report their own failures.
    if (added || task.type == TASK_FONT_SUBSET) return;
    try {
        // A task that threw, or added nothing, is logged and its entry recorded as missing.
        logErrorFormat("resource not in the package:%s", describeSource(task.source).c_str());
        std::lock_guard<std::mutex> lock(missingMutex);
        missing.insert(task.entryName);
    } catch (...) {
    }
}

std::chrono::steady_clock::time_point Loader::downloadDeadline() {
    using Clock = std::chrono::steady_clock;
    // Stores the start as nanoseconds since the clock's epoch in an atomic, 0 meaning not yet set.
    const int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
            .count();
    int64_t first = 0;
    // The first caller stores its time. Any later caller gets the stored start back in first, so
    // every download shares one deadline: start plus downloadTime.
    if (firstDownload.compare_exchange_strong(first, now)) first = now;
    return Clock::time_point(std::chrono::nanoseconds(first)) + settings.downloadTime;
}

bool Loader::process(const Task& task) {
    const std::string& source = task.source;
    // The source's form is tested before the task type, so a font task with a URL or data source
    // is fetched or decoded, not subset.
    if (isRemoteUrl(source)) {
        DownloadLimits limits;
        limits.connectTimeout = settings.connectTimeout;
        limits.lowSpeedBytes = settings.lowSpeedBytes;
        limits.lowSpeedTime = settings.lowSpeedTime;
        // Each download gets the same deadline, fixed by the loader's first download.
        limits.deadline = downloadDeadline();
        limits.maxBytes = settings.maxResourceBytes;
        limits.budget = &budget;
        size_t size = 0;
        void* buffer = downloadUrl(source, &size, limits);
        // addToZip takes ownership; a null buffer from a failed download just gives false.
        return addToZip(task.entryName, buffer, size);
    }
    if (isDataImageUrl(source)) return processInline(task);
    if (isDataUrl(source)) {
        logWarnFormat("inline data that is not an image refused:%s",
                      describeSource(source).c_str());
        return false;
    }
    // subsetFont logs its own failures, so the task counts as done either way.
    if (task.type == TASK_FONT_SUBSET) {
        subsetFont(task);
        return true;
    }
    return processLocalFile(task);
}

bool Loader::processInline(const Task& task) {
    // The media type is not looked at beyond "image/", nor is the ";base64"
    // marker: the payload is everything after the first comma.
    const size_t comma = task.source.find(',');
    const std::string_view payload = comma == std::string::npos
                                         ? std::string_view{}
                                         : std::string_view(task.source).substr(comma + 1);
    // A source without a comma, or with nothing after it, is reported on standard output.
    if (payload.empty()) {
        std::printf("base64Data error %s\n", task.entryName.c_str());
        std::fflush(stdout);
        return false;
    }
    // The base64 functions take an unsigned length, so a longer payload is refused before the cast
    // could cut it.
    if (payload.size() > UINT32_MAX) {
        logErrorFormat("inline data too large:%s", task.entryName.c_str());
        return false;
    }
    const auto length = static_cast<unsigned>(payload.size());
    // Per group of four characters: 3 bytes, 2 for "xxx=", 1 for "xx=="; so 8 characters without
    // padding give 6 bytes.
    const unsigned count = base64DecodedLength(payload.data(), length);
    if (count == 0) {
        logWarnFormat("inline data is not valid base64:%s", describeSource(task.source).c_str());
        return false;
    }
    // The decoded size is taken before the buffer exists, and given back if malloc fails.
    if (!budget.take(count)) {
        logWarnFormat("inline data refused:%s: %s", describeSource(task.source).c_str(),
                      budget.overReason().c_str());
        return false;
    }
    auto* buffer = static_cast<unsigned char*>(std::malloc(count));
    if (buffer == nullptr) {
        budget.giveBack(count);
        logMessage(LOG_ERROR, "malloc error!");
        return false;
    }
    // The payload passed the length check above, so this writes count bytes.
    base64Decode(payload.data(), length, buffer);
    return addToZip(task.entryName, buffer, count);
}

bool Loader::processLocalFile(const Task& task) {
    // The file that registration found, or else the source, opened beneath
    // the template folder; what is checked and read is what was opened.
    const beneath::Descriptor file =
        folder.open(task.localPath.empty() ? task.source : task.localPath);
    const std::string shown = folder.shown(describeSource(task.source));
    FileReadResult result = FileReadResult::CannotOpen;
    size_t size = 0;
    if (file.valid()) {
        // Gives the file's size and refuses a file that is not regular, is empty or is over the
        // limit.
        result = checkOpenedFile(file.get(), settings.maxResourceBytes, size);
    } else if (file.failure() == EXDEV) {
        logWarnFormat("local file outside the template directory:%s", shown.c_str());
    } else if (file.failure() == ELOOP) {
        logWarnFormat("local file behind a symbolic link that is not followed:%s", shown.c_str());
    }
    FileBytes bytes;
    if (result == FileReadResult::Ok) {
        // Taken before reading, so a refused file is never read; a failed read gives the bytes
        // back.
        if (!budget.take(size)) {
            logWarnFormat("local file refused:%s: %s", shown.c_str(), budget.overReason().c_str());
            logErrorFormat("LOCAL_FILE error %s", describeSource(task.source).c_str());
            return false;
        }
        result = readOpenedFile(file.get(), size, bytes);
        if (result != FileReadResult::Ok) budget.giveBack(size);
    }
    // CannotOpen and Empty get no warning of their own; the outside and symbolic link cases were
    // logged above.
    switch (result) {
        case FileReadResult::Ok:
            return addToZip(task.entryName, bytes.data.release(), bytes.size);
        case FileReadResult::CannotOpen:
        case FileReadResult::Empty:
            break;
        case FileReadResult::ReadFailed:
            logWarnFormat("load local image fail:%s", shown.c_str());
            break;
        case FileReadResult::NotRegular:
        case FileReadResult::IsDirectory:
            logWarnFormat("local file is not a regular file:%s", shown.c_str());
            break;
        case FileReadResult::TooLarge:
            logWarnFormat("local file larger than %zu bytes:%s", settings.maxResourceBytes,
                          shown.c_str());
            break;
        case FileReadResult::NoMemory:
            logMessage(LOG_ERROR, "malloc error!");
            break;
    }
    logErrorFormat("LOCAL_FILE error %s", describeSource(task.source).c_str());
    return false;
}

bool Loader::addToZip(const std::string& entryName, void* buffer, size_t size) {
    // A null buffer has nothing to free and gives nothing back.
    if (buffer == nullptr) return false;
    if (size == 0 || !archive) {
        std::free(buffer);
        budget.giveBack(size);
        return false;
    }
    try {
        std::lock_guard<std::mutex> lock(fetchedMutex);
        // operator[] may throw; the catch frees the buffer and returns its bytes before the
        // exception reaches processGuarded.
        Fetched& file = fetched[entryName];
        // Entry names carry their resource's ID, so each comes once; were one
        // fetched twice, the last replaces the first, as the archive would.
        std::free(file.buffer);
        // The replaced body's bytes go back to the budget, so only the kept body counts.
        budget.giveBack(file.size);
        file = {buffer, size};
    } catch (...) {
        std::free(buffer);
        budget.giveBack(size);
        throw;
    }
    return true;
}
