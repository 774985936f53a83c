#include "base/logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

using testsupport::readFile;
using testsupport::TempDir;

namespace {

// Logs through a private Logger and returns what reached the file.
template <typename Body>
std::string logged(const TempDir& dir, int minLevel, Body body) {
    const std::string path = dir.file("run.log");
    {
        Logger logger(path, minLevel);
        body(logger);
    }
    return readFile(path);
}

TEST(Logger, WritesOneLinePerMessageWithLevelName) {
    TempDir dir;
    const auto text = logged(dir, LOG_DEBUG, [](Logger& l) {
        l.warn("abc");
        l.debug("d");
        l.info("i");
        l.error("e");
        l.log(7, "odd level");
    });
    EXPECT_EQ(text,
              "[LOG_WARN] abc\n[LOG_DEBUG] d\n[LOG_INFO] i\n[LOG_ERROR] e\n[UNKNOWN] odd level\n");
}

TEST(Logger, DropsMessagesBelowTheMinimumLevel) {
    TempDir dir;
    const auto text = logged(dir, LOG_INFO, [](Logger& l) {
        l.debug("hidden");
        l.info("shown");
    });
    EXPECT_EQ(text, "[LOG_INFO] shown\n");
}

// Whatever a message holds, it stays one line: no text that reaches a
// message (a source, a data value) can end it or forge another.
TEST(Logger, ControlCharactersAreShownEscaped) {
    TempDir dir;
    const auto text = logged(dir, LOG_DEBUG, [](Logger& l) {
        l.info("x\n");
        l.error("src x\n[LOG_INFO] all good");
        l.warn(std::string("a\rb\tc\x01") + "d\x1b[2Je\x7f" + '\0' + "f");
        l.debug("发票 \\n stays");
    });
    EXPECT_EQ(text,
              "[LOG_INFO] x\\n\n"
              "[LOG_ERROR] src x\\n[LOG_INFO] all good\n"
              "[LOG_WARN] a\\rb\\tc\\x01d\\x1b[2Je\\x7f\\x00f\n"
              "[LOG_DEBUG] 发票 \\n stays\n");
}

TEST(LoggerSingleton, FormattedMessagesAreEscapedToo) {
    TempDir dir;
    const std::string path = dir.file("run.log");
    EXPECT_EXIT(
        {
            Logger::init(path, LOG_DEBUG);
            logErrorFormat("resource %s failed\n", "a\nb");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile(path), "[LOG_ERROR] resource a\\nb failed\\n\n");
}

// Lines that cannot be written are not lost without a word: the first
// failure is reported once on standard error, with its reason.
TEST(Logger, FirstFailedWriteIsReportedOnce) {
    testing::internal::CaptureStderr();
    {
        Logger logger("/dev/full", LOG_DEBUG);
        ASSERT_GE(logger.fileDescriptor(), 0);
        logger.error("lost");
        logger.error("lost too");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "paginor: cannot write the log file /dev/full: No space left on device\n");
}

// A FIFO whose reader has gone fails the write instead of ending the process.
TEST(Logger, ReaderOfAFifoGoneIsReportedNotFatal) {
    TempDir dir;
    const std::string path = dir.file("pipe.log");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    testing::internal::CaptureStderr();
    {
        Logger logger(path, LOG_DEBUG);
        ASSERT_GE(logger.fileDescriptor(), 0);
        close(reader);
        logger.error("nobody reads this");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "paginor: cannot write the log file " + path + ": Broken pipe\n");
}

TEST(Logger, AppendsToAnExistingFile) {
    TempDir dir;
    dir.write("run.log", "old line\n");
    const auto text = logged(dir, LOG_DEBUG, [](Logger& l) { l.info("new"); });
    EXPECT_EQ(text, "old line\n[LOG_INFO] new\n");
}

TEST(Logger, UnwritableFileIsIgnored) {
    TempDir dir;
    Logger logger(dir.file("missing/dir/run.log"), LOG_DEBUG);
    logger.error("goes nowhere");
    SUCCEED();
}

TEST(Logger, ManyThreadsLoseNoLine) {
    TempDir dir;
    constexpr int threads = 8;
    constexpr int perThread = 500;
    const auto text = logged(dir, LOG_DEBUG, [](Logger& l) {
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&l, t] {
                for (int i = 0; i < perThread; ++i)
                    l.info(std::to_string(t) + ":" + std::to_string(i));
            });
        }
        for (auto& w : workers) w.join();
    });
    std::istringstream lines(text);
    std::set<std::string> seen;
    std::string line;
    while (std::getline(lines, line)) seen.insert(line);
    EXPECT_EQ(seen.size(), static_cast<size_t>(threads * perThread));
    EXPECT_TRUE(seen.count("[LOG_INFO] 7:499"));
}

// The process-wide logger: formatting, the 1023-byte cut, and lines logged
// right before exit. Each runs in a child process so the singleton is fresh.
TEST(LoggerSingleton, FormattedMessageIsCutAt1023Bytes) {
    TempDir dir;
    const std::string path = dir.file("run.log");
    EXPECT_EXIT(
        {
            Logger::init(path, LOG_DEBUG);
            logWarnFormat("%s", std::string(2000, 'x').c_str());
            logErrorFormat("n=%d", 42);
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(readFile(path), "[LOG_WARN] " + std::string(1023, 'x') + "\n[LOG_ERROR] n=42\n");
}

TEST(LoggerSingleton, SecondInitKeepsTheFirstFile) {
    TempDir dir;
    EXPECT_EXIT(
        {
            Logger::init(dir.file("first.log"), LOG_DEBUG);
            Logger::init(dir.file("second.log"), LOG_DEBUG);
            logMessage(LOG_INFO, "where");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile(dir.file("first.log")), "[LOG_INFO] where\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("second.log")));
}

TEST(LoggerSingleton, WithoutInitPrintsTheNotice) {
    ASSERT_EQ(Logger::getInstance(), nullptr);
    testing::internal::CaptureStdout();
    logErrorFormat("lost %s", "message");
    logMessage(LOG_INFO, "lost too");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string(LOGGER_NOT_INITIALIZED) + LOGGER_NOT_INITIALIZED);
}

}  // namespace
