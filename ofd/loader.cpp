#include "ofd/loader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "app/interrupt.h"
#include "app/logger.h"
#include "app/paths.h"
#include "app/utf8.h"
#include "lazyzip/lazyzip.h"
#include "ofd/base64.h"
#include "ofd/download.h"

namespace {

// Whether path is dir or lies below it; both are canonical.
bool isWithin(const std::string& path, const std::string& dir) {
    if (dir == "/") return true;
    if (!path.starts_with(dir)) return false;
    return path.size() == dir.size() || path[dir.size()] == '/';
}

}  // namespace

LocalPath resolveLocalResource(const std::string& source) {
    namespace fs = std::filesystem;
    LocalPath result;
    // Appended as text: a source beginning with "/" stays under the directory.
    result.joined = templateDir.empty() ? source : templateDir + "/" + source;
    std::error_code error;
    const fs::path base =
        fs::canonical(templateDir.empty() ? fs::path(".") : fs::path(templateDir), error);
    if (error) return result;
    const fs::path resolved = fs::canonical(result.joined, error);
    if (error) return result;
    if (!isWithin(resolved.string(), base.string())) {
        result.outside = true;
        return result;
    }
    result.resolved = resolved.string();
    return result;
}

std::string describeSource(const std::string& source) {
    if (source.starts_with("http://") || source.starts_with("https://")) return redactUrl(source);
    if (isDataImageUrl(source)) {
        const size_t comma = source.find(',');
        return source.substr(0, std::min<size_t>(
                                    comma == std::string::npos ? source.size() : comma + 1, 64)) +
               "...";
    }
    return source;
}

bool addBufferToZip(zip_t* zip, const std::string& entryName, void* buffer, size_t* size) {
    if (buffer == nullptr) return false;
    if (*size == 0 || zip == nullptr) {
        std::free(buffer);
        return false;
    }
    // An archive exists, so its library is open.
    const lazyzip::Library& libzip = *lazyzip::library();
    // From here the archive owns the buffer (freep = 1), once a source exists.
    zip_source_t* source = libzip.sourceBuffer(zip, buffer, *size, 1);
    if (source == nullptr) {
        logErrorFormat("adding file to ZIP:%s", entryName.c_str());
        std::free(buffer);
        return false;
    }
    if (libzip.fileAdd(zip, entryName.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
        logErrorFormat("adding file to ZIP:%s", entryName.c_str());
        libzip.sourceFree(source);
        return false;
    }
    return true;
}

Loader::Loader(zip_t* zip, std::mutex* zipMutex, size_t workerCount, LoaderSettings settings)
    : Loader(zip != nullptr ? ArchiveSource([zip] { return zip; }) : ArchiveSource(), zipMutex,
             workerCount, settings) {}

Loader::Loader(ArchiveSource archive, std::mutex* zipMutex, size_t workerCount,
               LoaderSettings settings)
    : archive(std::move(archive)), zipMutex(zipMutex), settings(settings) {
    // The transfer library is opened and set up by the first download (once,
    // before any transfer): a conversion that fetches nothing never loads it.
    // The interrupt signals are the main thread's to take: the workers (and
    // the resolver threads of their downloads) start with them blocked.
    const InterruptsBlocked blocked;
    workers.reserve(workerCount);
    for (size_t i = 0; i < workerCount; ++i) {
        try {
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
    if (stopping.load() && workers.empty()) {
        logErrorFormat("loader stopped, task dropped:%s", task.entryName.c_str());
        return;
    }
    // As the log may name it: a data URL's payload is not kept twice.
    taskOrder.emplace_back(task.entryName, describeSource(task.source));
    tasks.push_back(task);
    queueCondition.notify_one();
}

void Loader::stop() {
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        stopping.store(true);
        queueCondition.notify_all();
    }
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
    addFetchedToZip();
}

void Loader::addFetchedToZip() {
    std::vector<std::pair<std::string, std::string>> order;
    std::map<std::string, Fetched> files;
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        order.swap(taskOrder);
    }
    {
        std::lock_guard<std::mutex> lock(fetchedMutex);
        files.swap(fetched);
    }
    zip_t* const zip = files.empty() || !archive ? nullptr : archive();
    std::unique_lock<std::mutex> zipLock;
    if (zipMutex != nullptr) zipLock = std::unique_lock<std::mutex>(*zipMutex);
    for (const auto& [entryName, source] : order) {
        const auto file = files.find(entryName);
        if (file == files.end()) continue;  // failed (logged), or added under an earlier task
        size_t size = file->second.size;
        void* buffer = std::exchange(file->second.buffer, nullptr);
        files.erase(file);
        if (addBufferToZip(zip, entryName, buffer, &size)) continue;
        try {
            logErrorFormat("resource not in the package:%s", source.c_str());
            std::lock_guard<std::mutex> lock(missingMutex);
            missing.insert(entryName);
        } catch (...) {
        }
    }
    for (auto& [name, file] : files) std::free(file.buffer);
}

void Loader::run() {
    for (;;) {
        std::optional<Task> task;
        {
            std::unique_lock<std::mutex> lock(queueMutex);
            queueCondition.wait(
                lock, [this] { return stopping.load() || archiveAhead || !tasks.empty(); });
            if (archiveAhead) {
                archiveAhead = false;
                lock.unlock();
                try {
                    archive();
                } catch (...) {
                    // Out of memory: asked for again when the loader stops.
                }
                continue;
            }
            if (tasks.empty()) return;  // stopping, and nothing left to do
            task.emplace(std::move(tasks.front()));
            tasks.pop_front();
        }
        processGuarded(*task);
    }
}

void Loader::makeArchiveAhead() {
    if (!archive) return;
    std::lock_guard<std::mutex> lock(queueMutex);
    if (workers.empty() || stopping.load()) return;
    archiveAhead = true;
    queueCondition.notify_one();
}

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
        logErrorFormat("resource not in the package:%s", describeSource(task.source).c_str());
        std::lock_guard<std::mutex> lock(missingMutex);
        missing.insert(task.entryName);
    } catch (...) {
    }
}

bool Loader::process(const Task& task) {
    const std::string& source = task.source;
    if (source.starts_with("http://") || source.starts_with("https://")) {
        DownloadLimits limits;
        limits.connectTimeout = settings.connectTimeout;
        limits.transferTimeout = settings.transferTimeout;
        limits.maxBytes = settings.maxResourceBytes;
        size_t size = 0;
        void* buffer = downloadUrl(source, &size, limits);
        return addToZip(task.entryName, buffer, size);
    }
    if (isDataImageUrl(source)) return processInline(task);
    if (task.type == TASK_FONT_SUBSET) {
        subsetFont(task);
        return true;
    }
    return processLocalFile(task);
}

bool Loader::processInline(const Task& task) {
    // Neither the media type nor the ";base64" marker is looked at: the
    // payload is everything after the first comma.
    const size_t comma = task.source.find(',');
    const std::string_view payload = comma == std::string::npos
                                         ? std::string_view{}
                                         : std::string_view(task.source).substr(comma + 1);
    if (payload.empty()) {
        std::printf("base64Data error %s\n", task.entryName.c_str());
        std::fflush(stdout);
        return false;
    }
    if (payload.size() > UINT32_MAX) {
        logErrorFormat("inline data too large:%s", task.entryName.c_str());
        return false;
    }
    const size_t capacity = payload.size() / 4 * 3;
    // At least one byte: a payload too short to decode is no allocation failure.
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity > 0 ? capacity : 1));
    if (buffer == nullptr) {
        logMessage(LOG_ERROR, "malloc error!");
        return false;
    }
    const unsigned count =
        base64Decode(payload.data(), static_cast<unsigned>(payload.size()), buffer);
    return addToZip(task.entryName, buffer, count);
}

bool Loader::processLocalFile(const Task& task) {
    const LocalPath path = resolveLocalResource(task.source);
    FileReadResult result = FileReadResult::CannotOpen;
    FileBytes bytes;
    if (path.outside) {
        logWarnFormat("local file outside the template directory:%s", path.joined.c_str());
    } else if (!path.resolved.empty()) {
        result = readRegularFile(path.resolved, settings.maxResourceBytes, bytes);
    }
    switch (result) {
        case FileReadResult::Ok:
            return addToZip(task.entryName, bytes.data.release(), bytes.size);
        case FileReadResult::CannotOpen:
        case FileReadResult::Empty:
            break;
        case FileReadResult::ReadFailed:
            logWarnFormat("load local image fail:%s", path.joined.c_str());
            break;
        case FileReadResult::NotRegular:
        case FileReadResult::IsDirectory:
            logWarnFormat("local file is not a regular file:%s", path.joined.c_str());
            break;
        case FileReadResult::TooLarge:
            logWarnFormat("local file larger than %zu bytes:%s", settings.maxResourceBytes,
                          path.joined.c_str());
            break;
        case FileReadResult::NoMemory:
            logMessage(LOG_ERROR, "malloc error!");
            break;
    }
    logErrorFormat("LOCAL_FILE error %s", task.source.c_str());
    return false;
}

bool Loader::addToZip(const std::string& entryName, void* buffer, size_t size) {
    if (buffer == nullptr) return false;
    if (size == 0 || !archive) {
        std::free(buffer);
        return false;
    }
    try {
        std::lock_guard<std::mutex> lock(fetchedMutex);
        Fetched& file = fetched[entryName];
        // Entry names carry their resource's ID, so each comes once; were one
        // fetched twice, the last replaces the first, as the archive would.
        std::free(file.buffer);
        file = {buffer, size};
    } catch (...) {
        std::free(buffer);
        throw;
    }
    return true;
}
