#include "layout/capped_layout.h"

#include <cmath>
#include <new>

#include "layout/dom.h"
#include "layout/layout_result.h"
#include "layout/style.h"

namespace {

constexpr YGEdge PHYSICAL_EDGES[] = {YGEdgeLeft, YGEdgeTop, YGEdgeRight, YGEdgeBottom};

bool sameSize(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The values that govern how a container places its children.
void copyContainerStyle(YGNodeRef to, YGNodeConstRef from) {
    YGNodeStyleSetDirection(to, YGNodeStyleGetDirection(from));
    YGNodeStyleSetFlexDirection(to, YGNodeStyleGetFlexDirection(from));
    YGNodeStyleSetJustifyContent(to, YGNodeStyleGetJustifyContent(from));
    YGNodeStyleSetAlignItems(to, YGNodeStyleGetAlignItems(from));
    YGNodeStyleSetAlignContent(to, YGNodeStyleGetAlignContent(from));
    YGNodeStyleSetFlexWrap(to, YGNodeStyleGetFlexWrap(from));
    YGNodeStyleSetOverflow(to, YGNodeStyleGetOverflow(from));
    for (YGGutter gutter : {YGGutterColumn, YGGutterRow, YGGutterAll}) {
        YGNodeStyleSetGap(to, gutter, YGNodeStyleGetGap(from, gutter));
    }
}

// Whether the engine left node out (display "none" on it or an ancestor): it
// then zeroed the node's box and would have zeroed its children's too.
bool leftOut(YGNodeRef node) {
    for (; node != nullptr; node = YGNodeGetOwner(node)) {
        if (YGNodeStyleGetDisplay(node) == YGDisplayNone) return true;
    }
    return false;
}

}  // namespace

CappedLayouts::~CappedLayouts() {
    for (auto& entry : contents) freeLayoutTree(entry.second.root);
}

YGNodeRef CappedLayouts::setAside(YGNodeRef node) {
    try {
        YGNodeRef root = YGNodeNewWithConfig(YGNodeGetConfig(node));
        Content& content = contents[node];
        content.node = node;
        content.root = root;
        copyContainerStyle(root, node);
        YGNodeSetMeasureFunc(node, &CappedLayouts::measure);
        return root;
    } catch (const std::bad_alloc&) {
        contents.erase(node);
        return nullptr;
    }
}

YGSize CappedLayouts::measure(YGNodeConstRef node, float width, YGMeasureMode widthMode,
                              float height, YGMeasureMode heightMode) {
    const auto* dom = static_cast<const DOMNode*>(YGNodeGetContext(node));
    if (dom == nullptr || dom->layout == nullptr) return {0, 0};
    auto found = dom->layout->capped.contents.find(node);
    if (found == dom->layout->capped.contents.end()) return {0, 0};
    Content& content = found->second;

    // Sized on its content unless the height is exact (see the header).
    if (heightMode != YGMeasureModeExactly) {
        height = NAN;
        heightMode = YGMeasureModeUndefined;
    }
    if (widthMode == YGMeasureModeUndefined) width = NAN;
    for (const Measurement& earlier : content.measurements) {
        if (earlier.widthMode == widthMode && earlier.heightMode == heightMode &&
            sameSize(earlier.width, width) && sameSize(earlier.height, height)) {
            return earlier.size;
        }
    }

    // The root lies in the element's content box: the width is exact, an upper
    // bound (the root's maximum width) or open; likewise the height.
    YGNodeRef root = content.root;
    YGNodeStyleSetMaxWidth(root, widthMode == YGMeasureModeAtMost ? width : NAN);
    YGNodeCalculateLayout(root, widthMode == YGMeasureModeExactly ? width : NAN,
                          heightMode == YGMeasureModeExactly ? height : NAN,
                          YGNodeLayoutGetDirection(node));
    const YGSize size{YGNodeLayoutGetWidth(root), YGNodeLayoutGetHeight(root)};
    try {
        content.measurements.push_back({width, widthMode, height, heightMode, size});
    } catch (const std::bad_alloc&) {
        // Not remembered: measured again when asked again.
    }
    return size;
}

void CappedLayouts::layOutFinal(const Content& content) {
    YGNodeRef node = content.node;
    YGNodeRef root = content.root;
    if (leftOut(node)) {
        // Zeroed as the engine zeroes a left-out subtree: the root as the
        // left-out child of a scratch parent.
        YGNodeRef scratch = YGNodeNewWithConfig(YGNodeGetConfig(node));
        YGNodeStyleSetDisplay(root, YGDisplayNone);
        YGNodeInsertChild(scratch, root, 0);
        YGNodeCalculateLayout(scratch, 0, 0, YGDirectionLTR);
        YGNodeRemoveChild(scratch, root);
        YGNodeFree(scratch);
        return;
    }
    // The element's border box, padding included: the children's positions
    // then come out relative to the element, as the engine gives them.
    for (YGEdge edge : PHYSICAL_EDGES) {
        YGNodeStyleSetPadding(root, edge, YGNodeLayoutGetPadding(node, edge));
    }
    YGNodeStyleSetMaxWidth(root, NAN);
    YGNodeCalculateLayout(root, YGNodeLayoutGetWidth(node), YGNodeLayoutGetHeight(node),
                          YGNodeLayoutGetDirection(node));
}

void CappedLayouts::finish() {
    std::vector<YGNodeRef> children;
    for (auto& entry : contents) {
        const Content& content = entry.second;
        layOutFinal(content);
        const size_t count = YGNodeGetChildCount(content.root);
        children.clear();
        try {
            children.reserve(count);
        } catch (const std::bad_alloc&) {
            continue;  // stays measured, its content unplaced and freed with this record
        }
        for (size_t i = 0; i < count; ++i) children.push_back(YGNodeGetChild(content.root, i));
        // Setting the children keeps their layout; the root, no longer their
        // owner, then lets go of its list without touching them.
        YGNodeSetMeasureFunc(content.node, nullptr);
        YGNodeSetChildren(content.node, children.data(), children.size());
        YGNodeRemoveAllChildren(content.root);
        YGNodeFree(content.root);
        entry.second.root = nullptr;
    }
    for (auto it = contents.begin(); it != contents.end();) {
        it = it->second.root == nullptr ? contents.erase(it) : std::next(it);
    }
}
