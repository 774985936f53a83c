#include "ofd/fetch/download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/run_limits.h"
#include "http_server.h"
#include "loader_fixture.h"
#include "ofd/fetch/fetch_budget.h"
#include "ofd/fetch/loader.h"

using loadertest::countContaining;
using loadertest::FullQueue;
using loadertest::HttpServer;
using loadertest::LogCapture;
using loadertest::patternBytes;

namespace {

struct Result {
    bool ok;
    std::string body;
};

Result fetch(const std::string& url, const DownloadLimits& limits = {}) {
    size_t size = 12345;
    std::unique_ptr<void, decltype(&std::free)> buffer(downloadUrl(url, &size, limits), &std::free);
    if (!buffer) {
        EXPECT_EQ(size, 0u);
        return {false, {}};
    }
    return {true, std::string(static_cast<const char*>(buffer.get()), size)};
}

class Download : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { initDownloads(); }
    HttpServer server;
};

TEST_F(Download, ReturnsTheBodyByteForByte) {
    LogCapture log;
    const Result result = fetch(server.url("/bytes/70000"));
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.body, patternBytes(70000));
    EXPECT_EQ(
        countContaining(log.lines(), "[LOG_INFO] download image :" + server.url("/bytes/70000")),
        1);
}

TEST_F(Download, BodyWithoutLengthIsReadToTheEnd) {
    EXPECT_EQ(fetch(server.url("/stream/50000")).body, patternBytes(50000));
}

TEST_F(Download, EmptyBodyGivesNothing) {
    EXPECT_FALSE(fetch(server.url("/bytes/0")).ok);
}

TEST_F(Download, HttpErrorStatusIsAFailedDownload) {
    for (const int status : {404, 500}) {
        LogCapture log;
        const std::string url = server.url("/status/" + std::to_string(status));
        EXPECT_FALSE(fetch(url).ok) << status;
        const auto lines = log.lines();
        EXPECT_EQ(countContaining(lines, "[LOG_WARN] download image fail:" + url), 1);
        EXPECT_EQ(countContaining(lines, "HTTP status " + std::to_string(status)), 1);
    }
}

TEST(DownloadLimitsDefaults, AreThoseOfAConversion) {
    const DownloadLimits limits;
    EXPECT_EQ(limits.connectTimeout, std::chrono::seconds(10));
    EXPECT_EQ(limits.lowSpeedBytes, 1024);
    EXPECT_EQ(limits.lowSpeedTime, std::chrono::seconds(10));
    const LoaderSettings settings;
    EXPECT_EQ(settings.connectTimeout, limits.connectTimeout);
    EXPECT_EQ(settings.lowSpeedBytes, limits.lowSpeedBytes);
    EXPECT_EQ(settings.lowSpeedTime, limits.lowSpeedTime);
    EXPECT_EQ(settings.downloadTime, std::chrono::seconds(RunLimits{}.downloadSeconds));
    EXPECT_EQ(settings.maxFetchedBytes, uint64_t{1} << 30);
}

// Each way a server can hold a download up ends it after its own limit,
// with the reason in the log. The time bound only tells a download given up
// on (in about a second) from one that waits for the server, which holds it
// 30 s at the least.
TEST_F(Download, ServersThatHoldTheTransferUpAreGivenUpOn) {
    const FullQueue full;
    const struct {
        std::string url;
        const char* reason;
    } cases[] = {
        {server.url("/silent"), "slower than 1024 bytes a second for 1 s"},
        {server.url("/trickle"), "slower than 1024 bytes a second for 1 s"},
        {server.url("/slow"), "slower than 1024 bytes a second for 1 s"},
        {full.url(), "no connection within 1 s"},
    };
    DownloadLimits limits;
    limits.connectTimeout = std::chrono::milliseconds(500);
    limits.lowSpeedTime = std::chrono::seconds(1);
    for (const auto& c : cases) {
        LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(fetch(c.url, limits).ok) << c.url;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25)) << c.url;
        EXPECT_EQ(countContaining(log.lines(), "download error:" + c.url + ": " + c.reason), 1)
            << c.url;
    }
}

TEST_F(Download, TheDeadlineEndsATransferAndRefusesTheNext) {
    DownloadLimits limits;
    limits.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
    const std::string reason = "the time for this run's downloads ran out";
    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(fetch(server.url("/trickle"), limits).ok);
    // Not before the deadline; that it ended at it, not at the slow-transfer
    // limit, the reason below says.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
    // Past it nothing is asked of the server.
    EXPECT_FALSE(fetch(server.url("/bytes/10"), limits).ok);
    EXPECT_EQ(server.requests("/bytes/10"), 0);
    const auto lines = log.lines();
    EXPECT_EQ(countContaining(lines, "download error:" + server.url("/trickle") + ": " + reason),
              1);
    EXPECT_EQ(countContaining(lines, "download error:" + server.url("/bytes/10") + ": " + reason),
              1);
}

// The bytes kept stay taken from the budget; a body that would pass it is
// refused, announced or not, and what it took is given back.
TEST_F(Download, BodiesAreTakenFromTheBudget) {
    FetchBudget budget(100'000);
    DownloadLimits limits;
    limits.budget = &budget;
    EXPECT_EQ(fetch(server.url("/bytes/60000"), limits).body, patternBytes(60000));
    EXPECT_EQ(budget.taken(), 60000u);
    for (const std::string path : {"/bytes/40001", "/stream/40001"}) {
        LogCapture log;
        EXPECT_FALSE(fetch(server.url(path), limits).ok) << path;
        EXPECT_EQ(countContaining(log.lines(),
                                  "would pass their limit of 100000 bytes "
                                  "(limits.fetched_bytes)"),
                  1)
            << path;
        EXPECT_EQ(budget.taken(), 60000u) << path;
    }
    EXPECT_EQ(fetch(server.url("/stream/40000"), limits).body, patternBytes(40000));
    EXPECT_EQ(budget.taken(), 100000u);
}

TEST_F(Download, BodyAboveTheCapIsRefused) {
    DownloadLimits limits;
    limits.maxBytes = 64 * 1024;
    // At the cap exactly: accepted, announced or not.
    EXPECT_EQ(fetch(server.url("/bytes/65536"), limits).body, patternBytes(65536));
    EXPECT_EQ(fetch(server.url("/stream/65536"), limits).body, patternBytes(65536));
    // One byte over: refused whether the length is announced or not.
    for (const std::string path : {"/bytes/65537", "/stream/65537", "/stream/3000000"}) {
        LogCapture log;
        EXPECT_FALSE(fetch(server.url(path), limits).ok) << path;
        EXPECT_EQ(countContaining(log.lines(), "body larger than 65536 bytes"), 1) << path;
    }
}

TEST_F(Download, FollowsRedirectsWithinHttp) {
    EXPECT_EQ(fetch(server.url("/redirect/bytes/1000")).body, patternBytes(1000));
    EXPECT_EQ(fetch(server.url("/redirect/redirect/redirect/bytes/10")).body, patternBytes(10));
    EXPECT_EQ(server.requests("/bytes/1000"), 1);
}

TEST_F(Download, RefusesEndlessAndNonHttpRedirects) {
    LogCapture log;
    std::string endless = "/bytes/5";
    for (int i = 0; i < 10; ++i) endless = "/redirect" + endless;
    EXPECT_FALSE(fetch(server.url(endless)).ok);
    EXPECT_EQ(server.requests("/bytes/5"), 0);
    EXPECT_FALSE(fetch(server.url("/redirect-to?file:///etc/hostname")).ok);
    EXPECT_EQ(countContaining(log.lines(), "[LOG_WARN] download image fail:"), 2);
}

TEST_F(Download, OnlyHttpAndHttpsAreFetched) {
    EXPECT_FALSE(fetch("file:///etc/hostname").ok);
    EXPECT_FALSE(fetch("ftp://127.0.0.1:" + std::to_string(server.port()) + "/bytes/5").ok);
    EXPECT_EQ(server.requests("/bytes/5"), 0);
}

// A refused connection fails as refused, not after the time to connect.
TEST_F(Download, RefusedConnectionFailsAsRefused) {
    int closedPort;
    {
        HttpServer gone;
        closedPort = gone.port();
    }
    LogCapture log;
    const std::string url = "http://127.0.0.1:" + std::to_string(closedPort) + "/bytes/5";
    EXPECT_FALSE(fetch(url).ok);
    const auto lines = log.lines();
    EXPECT_EQ(countContaining(lines, "download error:" + url + ": Couldn't connect to server"), 1);
    EXPECT_EQ(countContaining(lines, "no connection within"), 0);
}

TEST_F(Download, LogShowsNoCredentialsOrQuery) {
    LogCapture log;
    const std::string withSecrets =
        "http://alice:s3cret@127.0.0.1:" + std::to_string(server.port()) +
        "/status/404?token=t0ken#frag";
    EXPECT_FALSE(fetch(withSecrets).ok);
    const auto lines = log.lines();
    EXPECT_EQ(countContaining(lines, "download image :" + server.url("/status/404")), 1);
    EXPECT_EQ(countContaining(lines, "download image fail:" + server.url("/status/404")), 1);
    EXPECT_EQ(countContaining(lines, "s3cret"), 0);
    EXPECT_EQ(countContaining(lines, "alice"), 0);
    EXPECT_EQ(countContaining(lines, "t0ken"), 0);
    // The query did reach the server.
    EXPECT_EQ(server.requests("/status/404?token=t0ken"), 1);
}

}  // namespace
