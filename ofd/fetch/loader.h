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

#include "base/file_read.h"
#include "ofd/archive/package_budget.h"
#include "ofd/fetch/fetch_budget.h"
#include "ofd/fetch/local_folder.h"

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
    // A local source as Loader::resolveLocal found it when it was registered:
    // the file that is read. "": the source is looked for when the task runs.
    std::string localPath;
};

// Limits of the loader; the defaults are those of a conversion, tests shorten them.
struct LoaderSettings {
    std::chrono::milliseconds connectTimeout{10'000};
    // A download slower than lowSpeedBytes a second for lowSpeedTime is dropped.
    long lowSpeedBytes = 1024;
    std::chrono::seconds lowSpeedTime{10};
    // Every download of the loader ends by this long after the first began;
    // later ones fail at once.
    std::chrono::milliseconds downloadTime{600'000};
    size_t maxResourceBytes = size_t{256} << 20;  // a download body or a local file
    // The fetched files (downloads, inline data, local files), all held until
    // the archive takes them, in all; past it a fetch fails.
    uint64_t maxFetchedBytes = uint64_t{1} << 30;
    // Counts the files added to the package, when set; past its limit the
    // rest are not added (the package will not be written).
    PackageBudget* packageBytes = nullptr;
};

class Loader {
  public:
    // Gives the archive, making it on the first call; null when it cannot be
    // made. Called on the thread that stops the loader.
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
    // Where a local source lies beneath the template folder (see
    // LocalFolder::resolve): one file has one path however it is spelled.
    // "" when it cannot be opened there.
    std::string resolveLocal(const std::string& source) const;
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
    // When the downloads must have ended: downloadTime after the first began.
    std::chrono::steady_clock::time_point downloadDeadline();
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
    const LoaderSettings settings;
    // Opened before the workers start; read-only afterwards.
    const LocalFolder folder;
    FetchBudget budget;
    // When the first download began (steady clock, nanoseconds); 0 before.
    std::atomic<int64_t> firstDownload{0};
    mutable std::mutex missingMutex;
    std::set<std::string> missing;
    // Entry names and described sources of the tasks, in the order they were added.
    std::vector<std::pair<std::string, std::string>> taskOrder;
    std::mutex fetchedMutex;
    std::map<std::string, Fetched> fetched;
};

// The source as the log may show it: a URL (any scheme, in any case)
// without user-info, query and fragment, a data URL without its payload (at
// most 64 characters before "..."), a local path as written. Every log line
// that names a source names it so.
std::string describeSource(const std::string& source);

// Whether the source is a data URL ("data:" in any case), an image or not.
bool isDataUrl(const std::string& source);

// Whether the source is downloaded: an "http://" or "https://" URL, the
// scheme in any case ("HTTP://" is the same scheme).
bool isRemoteUrl(const std::string& source);

// Adds size bytes of buffer (allocated with malloc) as the entry entryName,
// replacing an entry of that name. The caller holds the ZIP mutex. The buffer
// is taken in every case: the archive frees it once added, and it is freed
// here when nothing is added (no archive, no bytes, the archive refuses it).
// True when the entry was added.
bool addBufferToZip(zip_t* zip, const std::string& entryName, void* buffer, size_t* size);
