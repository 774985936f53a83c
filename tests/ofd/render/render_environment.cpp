// The render suite's process-wide configuration and log.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/config.h"
#include "base/logger.h"
#include "render/render_fixture.h"
#include "support/temp_dir.h"

namespace {

// Registered at static initialization below, so gtest runs SetUp once before any test: the config
// comes from the source tree and debug-level logging goes to a file in a temporary directory.
class PipelineEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        Config::init(std::string(PAGINOR_SOURCE_DIR) + "/config/config.json");
        Logger::init(logDir.file("render_test.log"), LOG_DEBUG);
    }
    // logHas reads this through the environment pointer, so the log file lives as long as the
    // environment.
    testsupport::TempDir logDir;
};
// AddGlobalTestEnvironment takes ownership and returns the object it was given, so the cast back
// yields the typed pointer logHas needs.
PipelineEnvironment* const environment =
    static_cast<PipelineEnvironment*>(::testing::AddGlobalTestEnvironment(new PipelineEnvironment));

}  // namespace

namespace rendertest {

Rendered render(const std::string& html) {
    Rendered r;
    r.layout.reset(runLayoutPipeline(html, r.root.get()));
    EXPECT_NE(r.layout, nullptr);
    return r;
}

bool logHas(const std::string& part) {
    // The log writer may lag on a busy machine; only a missing line waits this long.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Each pass rereads the whole file and returns as soon as the text appears; the deadline is
    // checked only after a failed search, at 10 ms intervals.
    for (;;) {
        std::ifstream in(environment->logDir.file("render_test.log"));
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().find(part) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace rendertest
