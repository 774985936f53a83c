#include "layout/layout_budget.h"

#include <gtest/gtest.h>
#include <yoga/Yoga.h>

#include <vector>

#include "layout/style.h"

namespace {

int measureCalls = 0;

// A line of text 30 wide that wraps (taller) into less room.
YGSize measureLine(YGNodeConstRef, float width, YGMeasureMode widthMode, float, YGMeasureMode) {
    ++measureCalls;
    if (widthMode != YGMeasureModeUndefined && width < 30) return {width, 150 / width};
    return {30, 5};
}

// depth rows, each holding one element with a padding of 1% (a percentage of
// the room its row is offered), the innermost holding a measured line. The
// engine's work on it doubles with every level.
struct NestedRows {
    explicit NestedRows(int depth) : config(YGConfigNew()) {
        YGConfigSetPointScaleFactor(config, 0);
        root = YGNodeNewWithConfig(config);
        YGNodeStyleSetWidth(root, 210);
        YGNodeRef parent = root;
        for (int i = 0; i < depth; ++i) {
            YGNodeRef row = YGNodeNewWithConfig(config);
            YGNodeStyleSetFlexDirection(row, YGFlexDirectionRow);
            YGNodeInsertChild(parent, row, 0);
            YGNodeRef cell = YGNodeNewWithConfig(config);
            YGNodeStyleSetPaddingPercent(cell, YGEdgeAll, 1);
            YGNodeInsertChild(row, cell, 0);
            parent = cell;
        }
        leaf = YGNodeNewWithConfig(config);
        YGNodeSetMeasureFunc(leaf, &measureLine);
        YGNodeInsertChild(parent, leaf, 0);
    }
    ~NestedRows() {
        freeLayoutTree(root);
        YGConfigFree(config);
    }
    NestedRows(const NestedRows&) = delete;
    NestedRows& operator=(const NestedRows&) = delete;

    void layOut() { YGNodeCalculateLayout(root, 210, YGUndefined, YGDirectionLTR); }

    // Every node's box, in depth-first order.
    std::vector<float> boxes() const {
        std::vector<float> out;
        std::vector<YGNodeRef> pending{root};
        while (!pending.empty()) {
            YGNodeRef node = pending.back();
            pending.pop_back();
            out.insert(out.end(), {YGNodeLayoutGetLeft(node), YGNodeLayoutGetTop(node),
                                   YGNodeLayoutGetWidth(node), YGNodeLayoutGetHeight(node)});
            for (size_t i = 0; i < YGNodeGetChildCount(node); ++i) {
                pending.push_back(YGNodeGetChild(node, i));
            }
        }
        return out;
    }

    YGConfigRef config;
    YGNodeRef root;
    YGNodeRef leaf;
};

TEST(LayoutBudget, WithinItTheLayoutIsTheEnginesOwn) {
    NestedRows plain(5);
    plain.layOut();
    NestedRows budgeted(5);
    LayoutBudget budget(100000, nullptr);
    EXPECT_TRUE(budget.run([&] { budgeted.layOut(); }));
    EXPECT_GT(budget.spent(), 11u);  // every node at least once
    EXPECT_LE(budget.spent(), budget.limit());
    EXPECT_EQ(budgeted.boxes(), plain.boxes());
}

TEST(LayoutBudget, StopsExponentialWorkAtOnce) {
    // Unbounded, 30 levels would take days.
    NestedRows deep(30);
    LayoutBudget budget(20000, nullptr);
    EXPECT_FALSE(budget.run([&] { deep.layOut(); }));
    EXPECT_EQ(budget.spent(), 20001u);

    // The thread lays out as before afterwards, in a budget of its own.
    NestedRows next(3);
    LayoutBudget again(1000, nullptr);
    EXPECT_TRUE(again.run([&] { next.layOut(); }));
    EXPECT_GT(again.spent(), 0u);
}

TEST(LayoutBudget, ChargesAMeasurementBeforeItRuns) {
    NestedRows one(1);
    measureCalls = 0;
    LayoutBudget budget(1000, [](YGNodeConstRef) -> uint64_t { return 5000; });
    EXPECT_FALSE(budget.run([&] { one.layOut(); }));
    EXPECT_EQ(measureCalls, 0);
    EXPECT_GE(budget.spent(), 5000u);

    // A layout outside any budget spends nothing.
    const uint64_t spent = budget.spent();
    NestedRows two(1);
    two.layOut();
    EXPECT_EQ(budget.spent(), spent);
}

}  // namespace
