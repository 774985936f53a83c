// The bytes that the fetched files of one run may hold in all. Every fetched
// file stays in memory until the package is written, so their sum is what a
// run's memory grows by; past the budget a fetch fails instead.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class FetchBudget {
  public:
    explicit FetchBudget(uint64_t limit) : cap(limit) {}
    FetchBudget(const FetchBudget&) = delete;
    FetchBudget& operator=(const FetchBudget&) = delete;

    // Takes bytes from the budget; false, taking nothing, when fewer are
    // left. Safe from any thread.
    bool take(uint64_t bytes);
    // Takes as many bytes as are left, at least least and at most most; the
    // number taken, 0 when fewer than least are left.
    uint64_t takeUpTo(uint64_t least, uint64_t most);
    // Gives back bytes taken before (a fetch that failed, or was replaced).
    void giveBack(uint64_t bytes);

    uint64_t limit() const { return cap; }
    // Why a fetch that take refused fails, naming the setting.
    std::string overReason() const;
    uint64_t taken() const { return used.load(std::memory_order_relaxed); }

  private:
    const uint64_t cap;
    std::atomic<uint64_t> used{0};
};
