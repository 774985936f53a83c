// The threads that do a run's parallel work: shaping texts before layout,
// making and deflating the package parts. Making a thread costs about a
// quarter of a millisecond on the virtual machines conversions run on, and
// joining one about a tenth, so a run starts its workers once, at its
// beginning, and from a thread of their own: the conversion's thread goes on
// reading its input meanwhile and never waits for a thread to be made.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkGroup;

class WorkerPool {
  public:
    // Starts `threads` workers in the background; with 0 there are none, and
    // every task runs on the thread that hands it over. The workers never
    // take the interrupt signals: the conversion's thread does.
    explicit WorkerPool(unsigned threads);
    // Stops the workers and waits for them to end. Every group must have
    // been waited for.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The number of workers asked for (some may still be starting, or could
    // not be started).
    unsigned size() const { return wanted; }
    // Asks the workers to end once the queue is empty, without waiting: the
    // destructor then finds them ending or gone.
    void stop();

  private:
    friend class WorkGroup;
    struct Task {
        std::function<void()> run;
        WorkGroup* group = nullptr;
    };

    void startWorkers();
    void work();
    // Queues the task; false when there is no worker to take it (none could
    // be started, or the pool stops) or no memory to queue it.
    bool post(WorkGroup* group, std::function<void()>& run);
    // Removes the group's first queued task and returns it; null when the
    // group has none queued.
    std::function<void()> takeOne(WorkGroup* group);

    const unsigned wanted;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> queue;
    std::thread starter;  // a worker that first starts the others
    std::vector<std::thread> workers;
    bool stopping = false;
    bool startFailed = false;
};

// Tasks handed over together and waited for together. A task is run once,
// on a worker or on the thread that owns the group; what it refers to must
// live until the group has been waited for.
class WorkGroup {
  public:
    // With a null pool (or one without workers) every task runs when it is
    // handed over.
    explicit WorkGroup(WorkerPool* pool) : pool(pool) {}
    // Waits as runAndWait does.
    ~WorkGroup();
    WorkGroup(const WorkGroup&) = delete;
    WorkGroup& operator=(const WorkGroup&) = delete;

    // Queues the task for a worker, or runs it here when no worker can take it.
    void post(std::function<void()> task);
    // Runs, on this thread, the tasks no worker has started yet, then waits
    // for the ones a worker has.
    void runAndWait();
    // Drops the tasks no worker has started yet (they never run), then waits
    // for the ones a worker has: for helpers that share out work this thread
    // has already finished.
    void cancelAndWait();

  private:
    friend class WorkerPool;
    void waitForStarted();

    WorkerPool* pool;
    // Tasks taken by a worker and not finished (guarded by the pool's mutex).
    size_t running = 0;
    std::condition_variable finished;
};
