// A bound on the work of the flexbox engine for one document.
//
// The engine keeps a few earlier results per node, keyed on the exact space
// it was offered, and every container asks each child at least twice (for its
// basis, then at its final size). When a child's space depends on the space
// its container was offered (a percentage padding or margin resolves against
// it), the sizes asked one level down no longer repeat, every level multiplies
// the questions and the work grows exponentially with the nesting depth: 20
// nested rows of one element with "padding: 1%" take a minute, each level
// more about twice as long (30 would take two days). That is the engine's
// algorithm, not a cache entry we fail to reuse, so a layout runs on a budget
// instead: work units spent as the engine goes, one per node layout (the
// engine's count of the nodes it lays out or measures, answers from its cache
// included) and, per call of a measure function, the cost the caller gives it
// (text to shape). Past the budget the engine is stopped at once.
#pragma once

#include <yoga/Yoga.h>

#include <cstdint>
#include <utility>

class LayoutBudget {
  public:
    // The units of one measure function call on the node.
    using MeasureCost = uint64_t (*)(YGNodeConstRef node);

    LayoutBudget(uint64_t limit, MeasureCost measureCost);
    LayoutBudget(const LayoutBudget&) = delete;
    LayoutBudget& operator=(const LayoutBudget&) = delete;

    // Runs work, which lays nodes out with the engine (nested layouts, such
    // as a measure function's, included), and spends the units of what the
    // engine does on this thread meanwhile. False when the budget ran out: the
    // engine was stopped where it was and the trees it was laying out are
    // only fit to be freed. Other exceptions of work pass through.
    template <typename Work>
    bool run(Work&& work) {
        Scope scope(this);
        try {
            std::forward<Work>(work)();
            return true;
        } catch (const Exhausted&) {
            return false;
        }
    }

    uint64_t limit() const { return budget; }
    uint64_t spent() const { return count; }

  private:
    struct Exhausted {};
    // Makes a budget the current thread's for its lifetime.
    class Scope {
      public:
        explicit Scope(LayoutBudget* budget);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        LayoutBudget* previous;
    };
    // Spends units of the current thread's budget, if any; past it throws
    // Exhausted, which unwinds the engine's frames (they hold nothing that
    // leaks) up to run().
    static void spend(uint64_t units);
    static void subscribeOnce();

    uint64_t budget;
    MeasureCost measureCost;
    uint64_t count = 0;
};
