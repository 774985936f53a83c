/*
 * Counts each part's bytes against the cap from any thread; only the first refusal is logged.
 */
#include "ofd/archive/package_budget.h"

#include "base/logger.h"

bool PackageBudget::count(uint64_t bytes) {
    const uint64_t before = used.fetch_add(bytes, std::memory_order_relaxed);
    // Checking bytes <= cap first keeps cap - bytes from wrapping; cap 100, before 90, bytes 20:
    // 90 > 80, refused.
    if (bytes <= cap && before <= cap - bytes) return true;
    if (!over.exchange(true)) {
        logErrorFormat(
            "package larger than the limit of %llu bytes (limits.package_bytes): its parts hold "
            "more before compression",
            static_cast<unsigned long long>(cap));
    }
    return false;
}
