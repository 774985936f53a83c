#pragma once

// Runs code in a forked child process with the JSON error policy installed and
// the process-wide logger writing to a fresh file, and reads the log back.
// Needed wherever the code under test ends the process or uses the singletons.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <type_traits>

#include "base/error_policy.h"
#include "base/logger.h"
#include "support/temp_dir.h"

namespace testsupport {

// The child exits with the body's int result, or 0 after a void body (unless
// the body ends the process itself); expectedStatus is checked.
template <typename Body>
std::string logOfChild(const TempDir& dir, int expectedStatus, Body body) {
    const std::string path = dir.file("run.log");
    // Forked, so that the child writes to the file this process reads back.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            installJsonErrorPolicy();
            Logger::init(path, LOG_DEBUG);
            if constexpr (std::is_void_v<decltype(body())>) {
                body();
                std::exit(0);
            } else {
                std::exit(static_cast<int>(body()));
            }
        },
        ::testing::ExitedWithCode(expectedStatus), "");
    return readFile(path);
}

}  // namespace testsupport
