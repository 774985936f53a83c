// The resource loader: worker threads that fetch every file the document needs
// besides its XML parts (remote files, inline data URLs, files next to the
// template, font subsets) and add each to the output archive. The workers
// finish in any order; the files join the archive when the loader stops, in
// the order their tasks were added, so one input always gives the same package.
#pragma once

#include <zip.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/file_read.h"

enum TaskType : int {
    TASK_RESOURCE = 0,
    TASK_ATTACHMENT = 1,
    TASK_FONT_SUBSET = 2,
};

// One unit of work; it holds copies of everything it needs.
struct Task {
    std::set<int> glyphIds;  // font subset tasks: the glyphs to keep
    std::string source;      // URL, data:image/ URL, path relative to the template, or font file
    std::string entryName;   // archive entry for the bytes
    TaskType type = TASK_RESOURCE;
};

// Limits of the loader; the defaults are those of a conversion, tests shorten them.
struct LoaderSettings {
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds transferTimeout{60'000};  // a whole download
    size_t maxResourceBytes = size_t{256} << 20;        // a download body or a local file
};

class Loader {
  public:
    // Gives the archive, making it on the first call; null when it cannot be
    // made. Called on a worker (makeArchiveAhead) and on the thread that
    // stops the loader, so it must be safe to call from two threads at once.
    using ArchiveSource = std::function<zip_t*()>;

    // Starts workerCount threads that wait for tasks. The fetched files are
    // kept for the archive, which takes them when the loader stops; an empty
    // source means there is none (nothing is kept, nothing added). zipMutex
    // guards every addition to the archive.
    Loader(ArchiveSource archive, std::mutex* zipMutex, size_t workerCount,
           LoaderSettings settings = {});
    // The same over an archive that is already open; zip may be null (nothing
    // is then ever added).
    Loader(zip_t* zip, std::mutex* zipMutex, size_t workerCount, LoaderSettings settings = {});
    ~Loader();
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;

    void addTask(const Task& task);
    // Has a worker ask for the archive now, so that it is made (and the
    // library that makes it opened) beside the caller's work instead of when
    // the loader stops. Without workers it is made then.
    void makeArchiveAhead();
    // Lets the workers finish every queued task, joins them, then adds the
    // fetched files to the archive in task order. Idempotent.
    void stop();

    // Entry names of the resource and attachment tasks that added nothing to
    // the archive (each logged at ERROR with its source). Complete once stop()
    // has returned: the package must then not refer to them.
    std::set<std::string> missingEntries() const;

  private:
    void run();
    void processGuarded(const Task& task) noexcept;
    // Each true when the task's entry was added to the archive.
    bool process(const Task& task);
    bool processInline(const Task& task);
    bool processLocalFile(const Task& task);
    void subsetFont(const Task& task);
    // Takes the buffer (malloc'd) in every case and keeps it for the archive;
    // false when there is nothing to add (no bytes, no archive).
    bool addToZip(const std::string& entryName, void* buffer, size_t size);
    // Adds the kept files in task order, under the ZIP mutex.
    void addFetchedToZip();

    // A fetched file waiting for stop(); the buffer is malloc'd.
    struct Fetched {
        void* buffer = nullptr;
        size_t size = 0;
    };

    const ArchiveSource archive;
    std::vector<std::thread> workers;
    std::deque<Task> tasks;
    std::mutex queueMutex;
    std::mutex* zipMutex;
    std::condition_variable queueCondition;
    std::atomic<bool> stopping{false};
    bool archiveAhead = false;  // guarded by queueMutex
    const LoaderSettings settings;
    mutable std::mutex missingMutex;
    std::set<std::string> missing;
    // Entry names and described sources of the tasks, in the order they were added.
    std::vector<std::pair<std::string, std::string>> taskOrder;
    std::mutex fetchedMutex;
    std::map<std::string, Fetched> fetched;
};

// The source as the log may show it: a URL without user-info, query and
// fragment, a data URL without its payload, a local path as written.
std::string describeSource(const std::string& source);

// Adds size bytes of buffer (allocated with malloc) as the entry entryName,
// replacing an entry of that name. The caller holds the ZIP mutex. The buffer
// is taken in every case: the archive frees it once added, and it is freed
// here when nothing is added (no archive, no bytes, the archive refuses it).
// True when the entry was added.
bool addBufferToZip(zip_t* zip, const std::string& entryName, void* buffer, size_t* size);

// Where a local resource source lies.
struct LocalPath {
    std::string joined;    // templateDir + "/" + source, or the source when templateDir is empty
    std::string resolved;  // joined with ".", ".." and symbolic links resolved; "" when missing
    bool outside = false;  // resolved lies outside the template directory
};

// Resolves a local resource source against templateDir (the working
// directory when it is empty). A source beginning with "/" still lies inside
// the template directory.
LocalPath resolveLocalResource(const std::string& source);
