// The bytes of the package's parts counted against the limit: parts made
// once the limit is passed fail without being made, with one or many threads.
#include "ofd/archive/package_budget.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <atomic>
#include <string>

#include "base/worker_pool.h"
#include "ofd/archive/part_deflater.h"
#include "support/temp_dir.h"

namespace {

TEST(PackageBudget, PassedOnlyPastTheLimit) {
    PackageBudget budget;
    budget.limitTo(100);
    EXPECT_TRUE(budget.count(60));
    EXPECT_TRUE(budget.count(40));  // exactly the limit
    EXPECT_FALSE(budget.passed());
    EXPECT_FALSE(budget.count(1));
    EXPECT_TRUE(budget.passed());
    EXPECT_FALSE(budget.count(0));  // passed stays passed

    PackageBudget unlimited;
    EXPECT_TRUE(unlimited.count(uint64_t{1} << 62));
    EXPECT_FALSE(unlimited.passed());
}

// Hands `parts` makers of 1,000 bytes each to a deflater counting against a
// limit of 5,500 bytes; the number of makers that ran, and the failures.
std::pair<int, int> makePastTheLimit(unsigned threads, int parts) {
    const testsupport::TempDir dir;
    zip_t* archive = zip_open(dir.file("parts.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    EXPECT_NE(archive, nullptr);
    PackageBudget budget;
    budget.limitTo(5500);
    std::atomic<int> ran{0};
    int failures = 0;
    {
        WorkerPool pool(threads);
        PartDeflater deflater(threads > 0 ? &pool : nullptr, &budget);
        for (int i = 0; i < parts; ++i) {
            zip_source_t* source = deflater.source(archive, [&ran](std::string& text) {
                ++ran;
                text.assign(1000, 'x');
                return true;
            });
            const std::string name = "part" + std::to_string(i);
            EXPECT_GE(zip_file_add(archive, name.c_str(), source, 0), 0);
        }
        failures = deflater.finish();
    }
    zip_discard(archive);
    EXPECT_TRUE(budget.passed());
    return {ran.load(), failures};
}

TEST(PackageBudget, NoPartIsMadeOncePassed) {
    // On the calling thread: five parts fit, the sixth passes the limit.
    EXPECT_EQ(makePastTheLimit(0, 1000), std::make_pair(6, 1000 - 5));
    // On workers a few more may be under way when the limit is passed.
    const auto [ran, failures] = makePastTheLimit(4, 1000);
    EXPECT_LT(ran, 100);
    EXPECT_EQ(failures, 1000 - 5);
}

}  // namespace
