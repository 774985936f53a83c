/*
 * Keeps the count of taken bytes in one atomic counter. Compare-and-swap loops let concurrent
 * fetches take bytes without a lock, and take and takeUpTo never raise used above cap.
 */
#include "ofd/fetch/fetch_budget.h"

bool FetchBudget::take(uint64_t bytes) {
    uint64_t current = used.load(std::memory_order_relaxed);
    do {
        // When the swap fails, current is reloaded and this test runs again on the new value.
        if (bytes > cap - current) return false;
    } while (!used.compare_exchange_weak(current, current + bytes, std::memory_order_relaxed));
    return true;
}

uint64_t FetchBudget::takeUpTo(uint64_t least, uint64_t most) {
    uint64_t current = used.load(std::memory_order_relaxed);
    uint64_t taken = 0;
    do {
        const uint64_t left = cap - current;
        if (least > left) return 0;
        taken = most < left ? most : left;
    } while (!used.compare_exchange_weak(current, current + taken, std::memory_order_relaxed));
    return taken;
}

void FetchBudget::giveBack(uint64_t bytes) {
    used.fetch_sub(bytes, std::memory_order_relaxed);
}

std::string FetchBudget::overReason() const {
    return "the files fetched by this run would pass their limit of " + std::to_string(cap) +
           " bytes (limits.fetched_bytes)";
}
