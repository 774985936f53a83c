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

bool isRow(YGNodeRef node) {
    return YGNodeStyleGetFlexDirection(node) == YGFlexDirectionRow;
}

// The room a container leaves free beside its content, along the line: in a
// row beside all its items (row: those items), in a column beside the child
// holding the line.
double freeRoom(YGNodeRef node, YGNodeRef child, const NumberRowItems* row) {
    double used = 0;
    if (row != nullptr) {
        used = row->used;
        const size_t items = row->count;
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
// gets narrower, where the container places it (row: its items, in a row).
double placementShare(YGNodeRef node, YGNodeRef child, const NumberRowItems* row) {
    if (child == nullptr) return 0;
    const YGFlexDirection direction = YGNodeStyleGetFlexDirection(node);
    if (direction == YGFlexDirectionColumn || direction == YGFlexDirectionColumnReverse) {
        YGAlign align = YGNodeStyleGetAlignSelf(child);
        if (align == YGAlignAuto) align = YGNodeStyleGetAlignItems(node);
        return align == YGAlignCenter ? 0.5 : align == YGAlignFlexEnd ? 1 : 0;
    }
    if (direction != YGFlexDirectionRow || row == nullptr) return 0;
    // The child's place among the items: the room between them is shared out.
    const auto items = static_cast<double>(row->count);
    const auto place = row->places.find(child);
    const double index = place != row->places.end() ? static_cast<double>(place->second) : 0;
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

std::pair<NumberLines::OpenLine*, uint64_t> NumberLines::lineAt(float y) {
    // Lines are at least SAME_PLACE apart, so only a few lie near y.
    std::pair<OpenLine*, uint64_t> first{nullptr, 0};
    const auto end = linesByY.upper_bound(static_cast<double>(y) + 4 * SAME_PLACE);
    for (auto near = linesByY.lower_bound(static_cast<double>(y) - 4 * SAME_PLACE); near != end;
         ++near) {
        OpenLine& line = openLines.at(near->second);
        if (std::fabs(line.y - y) <= SAME_PLACE &&
            (first.first == nullptr || near->second < first.second)) {
            first = {&line, near->second};
        }
    }
    return first;
}

void NumberLines::add(TextObject* object, const DOMNode* node, float x, float y) {
    if (object == nullptr) return;
    if (!recent.empty() && std::fabs(y - recentY) > SAME_PLACE) recent.clear();
    recentY = y;
    auto [line, key] = lineAt(y);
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
            key = nextKey++;
            line =
                &openLines
                     .emplace(key,
                              OpenLine{std::make_shared<NumberLine>(), block, node, y, width, {}})
                     .first->second;
            linesByY.emplace(y, key);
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
        // The line's own block is that of its first number.
        std::vector<uint64_t>& keys = linesOfBlock[block];
        if (keys.empty() || keys.back() != key) keys.push_back(key);
    }
    if (line != nullptr) object->numberLine = line->line;
    recent.push_back({object, node});
}

void NumberLines::leave(YGNodeRef element) {
    if (openLines.empty() || element == nullptr) return;
    const DOMNode* dom = domOf(element);
    const auto named = linesOfBlock.find(dom);
    if (named == linesOfBlock.end()) return;
    std::vector<uint64_t> keys = std::move(named->second);
    linesOfBlock.erase(named);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (const uint64_t key : keys) {
        const auto found = openLines.find(key);
        if (found == openLines.end()) continue;  // closed with another block
        OpenLine& line = found->second;
        auto& numbers = line.numbers;
        numbers.erase(std::remove_if(numbers.begin(), numbers.end(),
                                     [dom](const OpenNumber& open) { return open.block == dom; }),
                      numbers.end());
        if (line.block != dom) continue;
        line.line->alignment = alignmentOf(line, element);
        for (auto [at, end] = linesByY.equal_range(line.y); at != end; ++at) {
            if (at->second == key) {
                linesByY.erase(at);
                break;
            }
        }
        openLines.erase(found);
    }
}

YGNodeRef NumberLines::childFor(YGNodeRef parent, const DOMNode* dom) {
    auto [children, made] = childrenByDom.try_emplace(parent);
    if (made) {
        const size_t count = YGNodeGetChildCount(parent);
        for (size_t i = 0; i < count; ++i) {
            YGNodeRef child = YGNodeGetChild(parent, i);
            children->second.emplace(domOf(child), child);  // the first child of a node
        }
    }
    const auto found = children->second.find(dom);
    return found != children->second.end() ? found->second : nullptr;
}

const NumberRowItems& NumberLines::rowItems(YGNodeRef row) {
    auto [found, made] = rows.try_emplace(row);
    if (made) {
        NumberRowItems& items = found->second;
        const size_t count = YGNodeGetChildCount(row);
        for (size_t i = 0; i < count; ++i) {
            YGNodeRef item = YGNodeGetChild(row, i);
            if (!inFlow(item)) continue;
            items.used += YGNodeLayoutGetWidth(item) + YGNodeLayoutGetMargin(item, YGEdgeLeft) +
                          YGNodeLayoutGetMargin(item, YGEdgeRight);
            items.places.emplace(item, items.count++);
        }
    }
    return found->second;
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
        } else {
            const NumberRowItems* row = isRow(node) ? &rowItems(node) : nullptr;
            if (freeRoom(node, child, row) > SAME_PLACE || sizedByContainer(node, parent)) {
                return placementShare(node, child, row);
            }
        }
        if (parent == nullptr || !inFlow(node)) return 0;
        child = node;
        node = parent;
    }
    return 0;
}
