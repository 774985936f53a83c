// The resource loader: worker threads that fetch every file the document needs
// besides its XML parts (remote files, inline data URLs, files next to the
// template, font subsets) and add each to the output archive.
#pragma once

#include <zip.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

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

class Loader {
public:
    // Starts workerCount threads that wait for tasks. zip may be null (nothing
    // is then ever added); zipMutex guards every addition to the archive.
    Loader(zip_t* zip, std::mutex* zipMutex, size_t workerCount);
    ~Loader();
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;

    void addTask(const Task& task);
    // Lets the workers finish every queued task, then joins them. Idempotent.
    void stop();
};
