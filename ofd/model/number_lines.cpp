#include "ofd/model/number_lines.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "layout/css_property_ids.h"
#include "layout/dom.h"
#include "ofd/model/page_info_object.h"
#include "ofd/model/text_object.h"

namespace {

// Positions in the laid-out strip are equal within this (layout units).
constexpr float SAME_PLACE = 0.01f;

double widthOf(const TextLine& line) {
    double sum = 0;
    for (float advance : line.advances) sum += advance;
    return sum;
}

bool inside(const DOMNode* node, const DOMNode* element) {
    for (; node != nullptr; node = node->parent) {
        if (node == element) return true;
    }
    return false;
}

const DOMNode* domOf(YGNodeRef node) {
    return static_cast<const DOMNode*>(YGNodeGetContext(node));
}

YGNodeRef childFor(YGNodeRef parent, const DOMNode* dom) {
    const size_t count = YGNodeGetChildCount(parent);
    for (size_t i = 0; i < count; ++i) {
        YGNodeRef child = YGNodeGetChild(parent, i);
        if (domOf(child) == dom) return child;
    }
    return nullptr;
}

bool inFlow(YGNodeRef node) {
    return YGNodeStyleGetPositionType(node) != YGPositionTypeAbsolute &&
           YGNodeStyleGetDisplay(node) != YGDisplayNone;
}

bool definite(YGValue value) {
    return value.unit == YGUnitPoint || value.unit == YGUnitPercent;
}

// Whether the container's size, not its content, sets the node's width.
bool sizedByContainer(YGNodeRef node, YGNodeRef parent) {
    if (definite(YGNodeStyleGetWidth(node))) return true;
    return parent != nullptr && YGNodeStyleGetFlexDirection(parent) == YGFlexDirectionRow &&
           (YGNodeStyleGetFlexGrow(node) > 0 || definite(YGNodeStyleGetFlexBasis(node)));
}

// The room a container leaves free beside its content, along the line: in a
// row beside all its items, in a column beside the child holding the line.
double freeRoom(YGNodeRef node, YGNodeRef child) {
    double used = 0;
    if (YGNodeStyleGetFlexDirection(node) == YGFlexDirectionRow) {
        size_t items = 0;
        const size_t count = YGNodeGetChildCount(node);
        for (size_t i = 0; i < count; ++i) {
            YGNodeRef item = YGNodeGetChild(node, i);
            if (!inFlow(item)) continue;
            used += YGNodeLayoutGetWidth(item) + YGNodeLayoutGetMargin(item, YGEdgeLeft) +
                    YGNodeLayoutGetMargin(item, YGEdgeRight);
            ++items;
        }
        const float gap = YGNodeStyleGetGap(node, YGGutterColumn);
        if (items > 1 && std::isfinite(gap)) used += gap * static_cast<double>(items - 1);
    } else if (child != nullptr) {
        used = YGNodeLayoutGetWidth(child) + YGNodeLayoutGetMargin(child, YGEdgeLeft) +
               YGNodeLayoutGetMargin(child, YGEdgeRight);
    }
    return YGNodeLayoutGetWidth(node) - YGNodeLayoutGetPadding(node, YGEdgeLeft) -
           YGNodeLayoutGetPadding(node, YGEdgeRight) - used;
}

// How far the child moves right, as a share of the room that opens when it
// gets narrower, where the container places it.
double placementShare(YGNodeRef node, YGNodeRef child) {
    if (child == nullptr) return 0;
    const YGFlexDirection direction = YGNodeStyleGetFlexDirection(node);
    if (direction == YGFlexDirectionColumn || direction == YGFlexDirectionColumnReverse) {
        YGAlign align = YGNodeStyleGetAlignSelf(child);
        if (align == YGAlignAuto) align = YGNodeStyleGetAlignItems(node);
        return align == YGAlignCenter ? 0.5 : align == YGAlignFlexEnd ? 1 : 0;
    }
    if (direction != YGFlexDirectionRow) return 0;
    // The child's place among the items: the room between them is shared out.
    double items = 0;
    double index = 0;
    const size_t count = YGNodeGetChildCount(node);
    for (size_t i = 0; i < count; ++i) {
        YGNodeRef item = YGNodeGetChild(node, i);
        if (!inFlow(item)) continue;
        if (item == child) index = items;
        ++items;
    }
    switch (YGNodeStyleGetJustifyContent(node)) {
        case YGJustifyCenter:
            return 0.5;
        case YGJustifyFlexEnd:
            return 1;
        case YGJustifySpaceBetween:
            return items > 1 ? index / (items - 1) : 0;
        case YGJustifySpaceAround:
            return (2 * index + 1) / (2 * items);
        case YGJustifySpaceEvenly:
            return (index + 1) / (items + 1);
        default:
            return 0;
    }
}

// The same share for a text within its own box: its "text-align".
double textAlignShare(const DOMNode* text) {
    const char* align = firstToken(findStyleById(text, CSS_TEXT_ALIGN, true));
    if (align == nullptr) return 0;
    const std::string_view keyword(align);
    return keyword == "center" ? 0.5 : keyword == "right" ? 1 : 0;
}

}  // namespace

NumberLines::OpenLine* NumberLines::lineAt(float y) {
    for (OpenLine& line : openLines) {
        if (std::fabs(line.y - y) <= SAME_PLACE) return &line;
    }
    return nullptr;
}

void NumberLines::add(TextObject* object, const DOMNode* node, float x, float y) {
    if (object == nullptr) return;
    if (!recent.empty() && std::fabs(y - recentY) > SAME_PLACE) recent.clear();
    recentY = y;
    OpenLine* line = lineAt(y);
    if (line != nullptr) {
        for (const OpenNumber& open : line->numbers) {
            if (x >= open.right - SAME_PLACE) object->closesUpOn.push_back(open.number);
        }
    }
    if (auto* number = dynamic_cast<PageInfoObject*>(object)) {
        // The placeholder's element stands in its block like any item.
        const DOMNode* element = node != nullptr ? node->parent : nullptr;
        const DOMNode* block =
            element != nullptr && element->parent != nullptr ? element->parent : element;
        const auto width = static_cast<float>(widthOf(number->line));
        if (line == nullptr) {
            openLines.push_back({std::make_shared<NumberLine>(), block, node, y, width, {}});
            line = &openLines.back();
            // The text before it on the line, made since the walk entered
            // the block (the latest texts at this y, back to the first one
            // outside the block).
            for (auto earlier = recent.rbegin(); earlier != recent.rend(); ++earlier) {
                if (!inside(earlier->node, block)) break;
                if (earlier->object->numberLine == nullptr) {
                    earlier->object->numberLine = line->line;
                }
            }
        }
        line->line->numbers.push_back(number);
        line->numbers.push_back({number, block, x + width});
    }
    if (line != nullptr) object->numberLine = line->line;
    recent.push_back({object, node});
}

void NumberLines::leave(YGNodeRef element) {
    if (openLines.empty() || element == nullptr) return;
    const DOMNode* dom = domOf(element);
    for (OpenLine& line : openLines) {
        auto& numbers = line.numbers;
        numbers.erase(std::remove_if(numbers.begin(), numbers.end(),
                                     [dom](const OpenNumber& open) { return open.block == dom; }),
                      numbers.end());
        if (line.block == dom) line.line->alignment = alignmentOf(line, element);
    }
    openLines.erase(std::remove_if(openLines.begin(), openLines.end(),
                                   [dom](const OpenLine& line) { return line.block == dom; }),
                    openLines.end());
}

double NumberLines::alignmentOf(const OpenLine& line, YGNodeRef block) {
    // From the placeholder's text up: each box that takes its width from its
    // content gets narrower with the number, and the first box that does not
    // (or that has room beside its content) decides where the line goes.
    std::vector<const DOMNode*> below;  // from the text up to the block
    for (const DOMNode* n = line.text; n != nullptr && n != line.block; n = n->parent) {
        below.push_back(n);
    }
    YGNodeRef node = block;
    for (auto down = below.rbegin(); down != below.rend() && node != nullptr; ++down) {
        node = childFor(node, *down);
    }
    if (node == nullptr) return 0;
    YGNodeRef child = nullptr;
    while (node != nullptr) {
        YGNodeRef parent = YGNodeGetParent(node);
        const DOMNode* dom = domOf(node);
        if (dom == line.text) {
            // The text in its own box: with room beside it, "text-align"
            // places it there.
            if (dom->box.width - line.numberWidth > SAME_PLACE) return textAlignShare(dom);
        } else if (freeRoom(node, child) > SAME_PLACE || sizedByContainer(node, parent)) {
            return placementShare(node, child);
        }
        if (parent == nullptr || !inFlow(node)) return 0;
        child = node;
        node = parent;
    }
    return 0;
}
