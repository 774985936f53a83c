// The interrupt handler in a forked child: it removes the registered
// temporary files, writes its line to the log and exits with 128 + the
// signal; once the result is in place it lets the run finish.
#include "base/interrupt.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "base/logger.h"
#include "support/temp_dir.h"
#include "support/thread_signals.h"

using testsupport::readFile;
using testsupport::TempDir;

namespace {

class InterruptHandler : public ::testing::Test {
  protected:
    // The fast style forks the child at the EXPECT_EXIT itself, so the body sees this fixture's
    // files and paths.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
    TempDir dir;
};

TEST_F(InterruptHandler, RemovesTheTemporaryFileLogsAndExitsWith128PlusTheSignal) {
    const std::string temporary = dir.write("out.ofd.part-1", "half a package");
    const std::string kept = dir.write("kept.txt", "not registered");
    const std::string logPath = dir.file("run.log");
    // All three children append to one log. The final check needs exactly one line per signal, in
    // this order.
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        // Each child removes the file, so it is written again before the next signal.
        dir.write("out.ofd.part-1", "half a package");
        EXPECT_EXIT(
            {
                installInterruptHandlers();
                const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
                logInterruptsTo(log);
                close(log);  // the handler keeps its own copy
                if (!registerTemporaryFile(temporary)) std::exit(2);
                raise(signalNumber);
                std::exit(3);  // not reached
            },
            ::testing::ExitedWithCode(128 + signalNumber), "");
        // Checked from the parent after each child has ended.
        EXPECT_FALSE(std::filesystem::exists(temporary)) << signalNumber;
    }
    // A file never registered survives all three interruptions.
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_EQ(readFile(logPath),
              "[LOG_ERROR] interrupted by SIGINT, nothing written\n"
              "[LOG_ERROR] interrupted by SIGTERM, nothing written\n"
              "[LOG_ERROR] interrupted by SIGHUP, nothing written\n");
}

TEST_F(InterruptHandler, AnUnregisteredFileIsLeftAlone) {
    const std::string temporary = dir.write("out.ofd.part-2", "bytes");
    EXPECT_EXIT(
        {
            installInterruptHandlers();
            registerTemporaryFile(temporary);
            unregisterTemporaryFile(temporary);
            raise(SIGTERM);
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
    // Exit code 128 + SIGTERM shows the handler still ran. Only the removal was skipped.
    EXPECT_TRUE(std::filesystem::exists(temporary));
}

TEST_F(InterruptHandler, OnceTheResultIsInPlaceTheRunFinishes) {
    const std::string temporary = dir.write("out.ofd.part-3", "the new package");
    const std::string output = dir.write("out.ofd", "the earlier package");
    EXPECT_EXIT(
        {
            installInterruptHandlers();
            registerTemporaryFile(temporary);
            if (moveIntoPlace(temporary, output) != 0) std::exit(2);
            raise(SIGTERM);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile(output), "the new package");
    // The temporary name is gone because it became the output, which now holds the new bytes.
    EXPECT_FALSE(std::filesystem::exists(temporary));
}

TEST_F(InterruptHandler, AFailedMoveKeepsTheTemporaryFileRegistered) {
    const std::string temporary = dir.write("out.ofd.part-4", "bytes");
    std::filesystem::create_directory(dir.file("folder"));
    dir.write("folder/inside", "a folder that is not empty");
    EXPECT_EXIT(
        {
            installInterruptHandlers();
            registerTemporaryFile(temporary);
            if (moveIntoPlace(temporary, dir.file("folder")) == 0) std::exit(2);
            raise(SIGTERM);
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
    EXPECT_FALSE(std::filesystem::exists(temporary));
}

TEST_F(InterruptHandler, TheLogWriterAndThreadsStartedBlockedNeverTakeThem) {
    // A snapshot of the threads that exist before the logger's writer and the second thread start.
    const auto before = testsupport::threadsBlockingInterrupts();
    Logger logger(dir.file("run.log"), LOG_DEBUG);
    std::thread other;
    {
        // A thread started inside this scope inherits the blocked set.
        const InterruptsBlocked blocked;
        other = std::thread([] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
    }
    const auto started = testsupport::newThreads(before, testsupport::threadsBlockingInterrupts());
    other.join();
    // Sanitizer runtimes may start a thread of their own with the first one.
    EXPECT_GE(started.count, 2);
    // Every new thread, the writer included, has the interrupts blocked.
    EXPECT_EQ(started.blocking, started.count);
    // The calling thread takes them again.
    sigset_t mine;
    pthread_sigmask(SIG_SETMASK, nullptr, &mine);
    EXPECT_EQ(sigismember(&mine, SIGTERM), 0);
}

}  // namespace
