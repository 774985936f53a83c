// The bytes the parts of one package hold, counted against the run's limit as
// the parts are made and handed to the archive. Every part's bytes are
// counted as they are before compression: that is known before the costly
// deflating starts, it is what making and deflating the parts costs, and the
// package file (its ZIP headers aside) is never larger. Once the parts
// counted pass the limit the package is not written: parts not made yet are
// not made, and the run fails.
#pragma once

#include <atomic>
#include <cstdint>

class PackageBudget {
  public:
    // No limit until limitTo sets one.
    PackageBudget() = default;
    PackageBudget(const PackageBudget&) = delete;
    PackageBudget& operator=(const PackageBudget&) = delete;

    // Sets the limit, before anything is counted.
    void limitTo(uint64_t bytes) { cap = bytes; }
    // Counts the bytes of a part; false when the parts counted so far pass
    // the limit (logged at ERROR the first time). Safe from any thread.
    bool count(uint64_t bytes);
    // Whether the parts counted have passed the limit.
    bool passed() const { return over.load(std::memory_order_relaxed); }

  private:
    uint64_t cap = UINT64_MAX;
    std::atomic<uint64_t> used{0};
    std::atomic<bool> over{false};
};
