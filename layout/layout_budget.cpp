#include "layout/layout_budget.h"

#include <yoga/event/event.h>

#include <mutex>

namespace {

thread_local LayoutBudget* current = nullptr;

}  // namespace

LayoutBudget::LayoutBudget(uint64_t limit, MeasureCost measureCost)
    : budget(limit), measureCost(measureCost) {
    subscribeOnce();
}

LayoutBudget::Scope::Scope(LayoutBudget* budget) : previous(current) {
    current = budget;
}

LayoutBudget::Scope::~Scope() {
    current = previous;
}

void LayoutBudget::spend(uint64_t units) {
    LayoutBudget* budget = current;
    budget->count += units;
    if (budget->count > budget->budget) throw Exhausted{};
}

void LayoutBudget::subscribeOnce() {
    // The engine's listeners are process-wide and stay for its lifetime; the
    // one listener spends from whichever budget its thread runs under. A
    // measurement is charged before it runs, so that a large text is not
    // shaped once more past the budget.
    static std::once_flag once;
    std::call_once(once, [] {
        using facebook::yoga::Event;
        Event::subscribe([](YGNodeConstRef node, Event::Type type, Event::Data) {
            LayoutBudget* budget = current;
            if (budget == nullptr) return;  // a layout outside any budget
            if (type == Event::NodeLayout) {
                spend(1);
            } else if (type == Event::MeasureCallbackStart && budget->measureCost != nullptr) {
                spend(budget->measureCost(node));
            }
        });
    });
}
