#include "base/worker_pool.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every task runs exactly once, whatever the number of workers (none: each
// runs where it is handed over), and the group waits for all of them.
TEST(WorkerPool, EveryTaskRunsOnceAndTheGroupWaitsForAll) {
    for (const unsigned threads : {0U, 1U, 3U, 8U}) {
        SCOPED_TRACE(std::to_string(threads) + " workers");
        WorkerPool pool(threads);
        std::vector<std::atomic<int>> runs(500);
        std::mutex mutex;
        std::set<std::thread::id> ranOn;
        {
            WorkGroup group(&pool);
            for (auto& count : runs) {
                group.post([&count, &mutex, &ranOn] {
                    ++count;
                    const std::lock_guard<std::mutex> lock(mutex);
                    ranOn.insert(std::this_thread::get_id());
                });
            }
            group.runAndWait();
            for (const auto& count : runs) ASSERT_EQ(count.load(), 1);
            // A group can be used again once it has been waited for; its
            // destructor waits for what was handed over since.
            for (auto& count : runs) group.post([&count] { ++count; });
        }
        for (const auto& count : runs) EXPECT_EQ(count.load(), 2);
        if (threads == 0) {
            EXPECT_EQ(ranOn, std::set<std::thread::id>{std::this_thread::get_id()});
        }
    }
}

// Tasks no worker has begun are dropped; one a worker is running is waited for.
TEST(WorkerPool, CancellingDropsWhatNoWorkerBeganAndWaitsForTheRest) {
    WorkerPool pool(1);
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> firstDone{false};
    std::atomic<int> others{0};
    WorkGroup group(&pool);
    group.post([&] {
        started.set_value();
        released.wait();
        firstDone = true;
    });
    started.get_future().wait();  // the only worker is busy with the first task
    for (int i = 0; i < 5; ++i) group.post([&others] { ++others; });
    std::thread releaser([&release] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        release.set_value();
    });
    group.cancelAndWait();
    EXPECT_TRUE(firstDone.load());
    EXPECT_EQ(others.load(), 0);
    releaser.join();
}

// Interrupts are the conversion thread's to take: a worker has them blocked
// even when the pool was made by a thread that takes them.
TEST(WorkerPool, WorkersTakeNoInterruptSignals) {
    sigset_t unblocked;
    sigemptyset(&unblocked);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&unblocked, signal);
    ASSERT_EQ(pthread_sigmask(SIG_UNBLOCK, &unblocked, nullptr), 0);
    WorkerPool pool(4);
    std::promise<std::thread::id> ranOn;
    std::promise<bool> allBlocked;
    WorkGroup group(&pool);
    // This thread only waits: a worker runs the task.
    group.post([&] {
        sigset_t mask;
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        allBlocked.set_value(sigismember(&mask, SIGINT) == 1 && sigismember(&mask, SIGTERM) == 1 &&
                             sigismember(&mask, SIGHUP) == 1);
        ranOn.set_value(std::this_thread::get_id());
    });
    EXPECT_TRUE(allBlocked.get_future().get());
    EXPECT_NE(ranOn.get_future().get(), std::this_thread::get_id());
}

// A pool stopped before its work is handed over runs nothing on workers:
// whatever comes later runs where it is handed over.
TEST(WorkerPool, AfterStopTasksRunWhereTheyAreHandedOver) {
    WorkerPool pool(3);
    pool.stop();
    std::thread::id ranOn;
    WorkGroup group(&pool);
    group.post([&ranOn] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

}  // namespace
