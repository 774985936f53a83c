#include "base/worker_pool.h"

#include <new>
#include <system_error>
#include <utility>

#include "base/interrupt.h"
#include "base/thread_memory.h"

WorkerPool::WorkerPool(unsigned threads) : wanted(threads) {
    if (threads == 0) return;
    try {
        // Reserved now, so that adding a started worker never fails.
        workers.reserve(threads - 1);
        // Threads inherit the mask of the thread that makes them.
        const InterruptsBlocked blocked;
        starter = std::thread([this] {
            readyThreadAllocator();
            startWorkers();
            work();
        });
    } catch (const std::system_error&) {
        startFailed = true;  // no worker: every task runs where it is handed over
    } catch (const std::bad_alloc&) {
        startFailed = true;
    }
}

WorkerPool::~WorkerPool() {
    stop();
    if (starter.joinable()) starter.join();
    // The starter has ended: no worker is added any more.
    for (std::thread& worker : workers) worker.join();
}

void WorkerPool::stop() {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
}

void WorkerPool::startWorkers() {
    for (unsigned i = 1; i < wanted; ++i) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (stopping) return;
        }
        try {
            std::thread worker([this] { work(); });
            const std::lock_guard<std::mutex> lock(mutex);
            workers.push_back(std::move(worker));  // within the reserved room
        } catch (const std::system_error&) {
            return;  // no more threads: the ones there are do the work
        }
    }
}

void WorkerPool::work() {
    readyThreadAllocator();
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !queue.empty(); });
        if (queue.empty()) return;  // stopping, and nothing left to do
        Task task = std::move(queue.front());
        queue.pop_front();
        ++task.group->running;
        lock.unlock();
        task.run();
        task.run = nullptr;  // what the task holds goes before its group hears it is done
        lock.lock();
        if (--task.group->running == 0) task.group->finished.notify_all();
    }
}

bool WorkerPool::post(WorkGroup* group, std::function<void()>& run) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (stopping || startFailed) return false;
        try {
            queue.emplace_back();
        } catch (const std::bad_alloc&) {
            return false;  // the task is still the caller's, to run itself
        }
        queue.back().run = std::move(run);
        queue.back().group = group;
    }
    wake.notify_one();
    return true;
}

std::function<void()> WorkerPool::takeOne(WorkGroup* group) {
    const std::lock_guard<std::mutex> lock(mutex);
    for (auto task = queue.begin(); task != queue.end(); ++task) {
        if (task->group != group) continue;
        std::function<void()> run = std::move(task->run);
        queue.erase(task);
        return run;
    }
    return nullptr;
}

WorkGroup::~WorkGroup() {
    runAndWait();
}

void WorkGroup::post(std::function<void()> task) {
    if (pool == nullptr || pool->size() == 0 || !pool->post(this, task)) task();
}

void WorkGroup::runAndWait() {
    if (pool == nullptr) return;
    // One at a time, so that the workers go on taking the others meanwhile.
    while (std::function<void()> task = pool->takeOne(this)) task();
    waitForStarted();
}

void WorkGroup::cancelAndWait() {
    if (pool == nullptr) return;
    while (pool->takeOne(this) != nullptr) {
    }
    waitForStarted();
}

void WorkGroup::waitForStarted() {
    std::unique_lock<std::mutex> lock(pool->mutex);
    finished.wait(lock, [this] { return running == 0; });
}
