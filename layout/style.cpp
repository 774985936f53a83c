#include "layout/style.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/logger.h"
#include "layout/layout_result.h"
#include "layout/text.h"

namespace {

using KeywordMap = std::unordered_map<std::string_view, int>;
using EdgeSetter = void (*)(YGNodeRef node, YGEdge edge, float value);

// The index-th token, or "" past the end of the list: lists made by hand (the
// table of contents' margin) may hold a single token.
const char* token(const StyleAttribute* style, int32_t index) {
    const TokenList* list = style->values;
    if (list == nullptr || index >= list->count || list->tokens[index] == nullptr) return "";
    return list->tokens[index];
}

int32_t tokenCount(const StyleAttribute* style) {
    return style->values == nullptr ? 0 : style->values->count;
}

float number(const char* text) {
    return static_cast<float>(std::strtod(text, nullptr));
}

// Whether the token starts with a number (as number() reads it) that the
// layout engine cannot take: one past the largest float, which would reach
// it as infinity (an aspect ratio of infinity stops it). Numbers are written
// out in full by the CSS parser, so a token shorter than FLT_MAX's 39 digits
// without an exponent or an "inf" is no such number.
bool pastLayoutRange(const char* text, double& value) {
    if (std::strlen(text) < 39 && std::strpbrk(text, "eEnN") == nullptr) return false;
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && (std::isinf(value) || std::fabs(value) > FLT_MAX);
}

bool isPercent(const StyleAttribute* style, int32_t unitIndex) {
    return std::strcmp(token(style, unitIndex), "%") == 0;
}

std::string_view nameOf(const StyleAttribute* style) {
    return style->name == nullptr ? std::string_view() : std::string_view(style->name);
}

// Looks token 1 up in the map; a keyword outside it changes nothing.
template <typename Enum>
void setKeyword(const StyleAttribute* style, YGNodeRef node, const KeywordMap& map,
                void (*setter)(YGNodeRef, Enum)) {
    const auto found = map.find(token(style, 0));
    if (found != map.end()) setter(node, static_cast<Enum>(found->second));
}

// Sizes that also know "auto": width, height and flex basis.
void setSize(const StyleAttribute* style, YGNodeRef node, void (*points)(YGNodeRef, float),
             void (*percent)(YGNodeRef, float), void (*automatic)(YGNodeRef)) {
    const char* first = token(style, 0);
    if (std::strcmp(first, "auto") == 0) {
        automatic(node);
    } else if (isPercent(style, 1)) {
        percent(node, number(first));
    } else {
        points(node, number(first));
    }
}

void setLength(const StyleAttribute* style, YGNodeRef node, void (*points)(YGNodeRef, float),
               void (*percent)(YGNodeRef, float)) {
    (isPercent(style, 1) ? percent : points)(node, number(token(style, 0)));
}

// Margin and padding. A single side takes token 1; the shorthand reads
// (number, unit) pairs, and the number of tokens says which edges they cover.
void setBoxEdges(const StyleAttribute* style, YGNodeRef node, EdgeSetter points,
                 EdgeSetter percent) {
    const std::string_view name = nameOf(style);
    YGEdge side = YGEdgeAll;
    bool single = true;
    if (name.find("top") != std::string_view::npos) {
        side = YGEdgeTop;
    } else if (name.find("right") != std::string_view::npos) {
        side = YGEdgeRight;
    } else if (name.find("bottom") != std::string_view::npos) {
        side = YGEdgeBottom;
    } else if (name.find("left") != std::string_view::npos) {
        side = YGEdgeLeft;
    } else {
        single = false;
    }
    if (single) {
        const bool pct = tokenCount(style) > 1 && isPercent(style, 1);
        (pct ? percent : points)(node, side, number(token(style, 0)));
        return;
    }
    // A bare number (no unit token) breaks the pairing: nothing is set.
    const int32_t count = tokenCount(style);
    if (count != 2 && count != 4 && count != 6 && count != 8) return;
    // The shorthand is applied after the single sides (it has the lower property
    // number) and overrides them. Yoga prefers a physical edge to the "all",
    // vertical and horizontal edges, so the single sides are cleared first.
    for (YGEdge edge : {YGEdgeLeft, YGEdgeTop, YGEdgeRight, YGEdgeBottom}) {
        points(node, edge, YGUndefined);
    }
    auto pair = [&](int32_t index, YGEdge edge) {
        (isPercent(style, 2 * index + 1) ? percent : points)(node, edge,
                                                             number(token(style, 2 * index)));
    };
    switch (count) {
        case 2:
            pair(0, YGEdgeAll);
            break;
        case 4:
            pair(0, YGEdgeVertical);
            pair(1, YGEdgeHorizontal);
            break;
        case 6:
            pair(0, YGEdgeTop);
            pair(1, YGEdgeLeft);
            pair(1, YGEdgeRight);
            pair(2, YGEdgeBottom);
            break;
        case 8:
            pair(0, YGEdgeTop);
            pair(1, YGEdgeRight);
            pair(2, YGEdgeBottom);
            pair(3, YGEdgeLeft);
            break;
    }
}

}  // namespace

const std::unordered_map<std::string_view, StyleSetter> styleSetters = {
    {"width", &setYogaWidth},
    {"height", &setYogaHeight},
    {"flex-direction", &setYogaFlexDirection},
    {"justify-content", &setYogaJustifyContent},
    {"align-items", &setYogaAlignItems},
    {"align-self", &setYogaAlignSelf},
    {"align-content", &setYogaAlignContent},
    {"position", &setYogaPositionType},
    {"left", &setYogaPosition},
    {"top", &setYogaPosition},
    {"right", &setYogaPosition},
    {"bottom", &setYogaPosition},
    {"margin", &setYogaMargin},
    {"margin-top", &setYogaMargin},
    {"margin-left", &setYogaMargin},
    {"margin-right", &setYogaMargin},
    {"margin-bottom", &setYogaMargin},
    {"padding", &setYogaPadding},
    {"padding-top", &setYogaPadding},
    {"padding-left", &setYogaPadding},
    {"padding-right", &setYogaPadding},
    {"padding-bottom", &setYogaPadding},
    {"flex", &setYogaFlex},
    {"flex-wrap", &setYogaFlexWrap},
    {"flex-grow", &setYogaFlexGrow},
    {"flex-shrink", &setYogaFlexShrink},
    {"flex-basis", &setYogaFlexBasis},
    {"min-width", &setYogaMinMaxSize},
    {"min-height", &setYogaMinMaxSize},
    {"max-width", &setYogaMinMaxSize},
    {"max-height", &setYogaMinMaxSize},
    {"aspect-ratio", &setYogaAspectRatio},
    {"direction", &setYogaDirection},
    {"display", &setYogaDisplay},
    {"overflow", &setYogaOverflow},
    {"gap", &setYogaGap},
    {"row-gap", &setYogaGap},
    {"column-gap", &setYogaGap},
};

void setYogaWidth(const StyleAttribute* style, YGNodeRef node) {
    setSize(style, node, &YGNodeStyleSetWidth, &YGNodeStyleSetWidthPercent,
            &YGNodeStyleSetWidthAuto);
}

void setYogaHeight(const StyleAttribute* style, YGNodeRef node) {
    setSize(style, node, &YGNodeStyleSetHeight, &YGNodeStyleSetHeightPercent,
            &YGNodeStyleSetHeightAuto);
}

void setYogaFlexBasis(const StyleAttribute* style, YGNodeRef node) {
    setSize(style, node, &YGNodeStyleSetFlexBasis, &YGNodeStyleSetFlexBasisPercent,
            &YGNodeStyleSetFlexBasisAuto);
}

void setYogaFlexDirection(const StyleAttribute* style, YGNodeRef node) {
    static const KeywordMap map = {
        {"column", YGFlexDirectionColumn},
        {"column-reverse", YGFlexDirectionColumnReverse},
        {"row", YGFlexDirectionRow},
        {"row-reverse", YGFlexDirectionRowReverse},
    };
    setKeyword(style, node, map, &YGNodeStyleSetFlexDirection);
}

void setYogaJustifyContent(const StyleAttribute* style, YGNodeRef node) {
    static const KeywordMap map = {
        {"flex-start", YGJustifyFlexStart},     {"center", YGJustifyCenter},
        {"flex-end", YGJustifyFlexEnd},         {"space-between", YGJustifySpaceBetween},
        {"space-around", YGJustifySpaceAround}, {"space-evenly", YGJustifySpaceEvenly},
    };
    setKeyword(style, node, map, &YGNodeStyleSetJustifyContent);
}

void setYogaAlignItems(const StyleAttribute* style, YGNodeRef node) {
    static const KeywordMap map = {
        {"auto", YGAlignAuto},       {"flex-start", YGAlignFlexStart},
        {"center", YGAlignCenter},   {"flex-end", YGAlignFlexEnd},
        {"stretch", YGAlignStretch}, {"baseline", YGAlignBaseline},
    };
    setKeyword(style, node, map, &YGNodeStyleSetAlignItems);
}

void setYogaAlignSelf(const StyleAttribute* style, YGNodeRef node) {
    static const KeywordMap map = {
        {"auto", YGAlignAuto},        {"flex-start", YGAlignFlexStart}, {"center", YGAlignCenter},
        {"flex-end", YGAlignFlexEnd}, {"baseline", YGAlignBaseline},
    };
    setKeyword(style, node, map, &YGNodeStyleSetAlignSelf);
}

void setYogaAlignContent(const StyleAttribute* style, YGNodeRef node) {
    static const KeywordMap map = {
        {"flex-start", YGAlignFlexStart},       {"center", YGAlignCenter},
        {"flex-end", YGAlignFlexEnd},           {"stretch", YGAlignStretch},
        {"space-between", YGAlignSpaceBetween}, {"space-around", YGAlignSpaceAround},
    };
    setKeyword(style, node, map, &YGNodeStyleSetAlignContent);
}

void setYogaFlexWrap(const StyleAttribute* style, YGNodeRef node) {
    static const KeywordMap map = {
        {"nowrap", YGWrapNoWrap},
        {"wrap", YGWrapWrap},
        {"wrap-reverse", YGWrapWrapReverse},
    };
    setKeyword(style, node, map, &YGNodeStyleSetFlexWrap);
}

void setYogaPositionType(const StyleAttribute* style, YGNodeRef node) {
    static const KeywordMap map = {
        {"relative", YGPositionTypeRelative},
        {"absolute", YGPositionTypeAbsolute},
    };
    setKeyword(style, node, map, &YGNodeStyleSetPositionType);
}

void setYogaDirection(const StyleAttribute* style, YGNodeRef node) {
    static const KeywordMap map = {
        {"inherit", YGDirectionInherit},
        {"ltr", YGDirectionLTR},
        {"rtl", YGDirectionRTL},
    };
    setKeyword(style, node, map, &YGNodeStyleSetDirection);
}

void setYogaDisplay(const StyleAttribute* style, YGNodeRef node) {
    static const KeywordMap map = {
        {"flex", YGDisplayFlex},
        {"none", YGDisplayNone},
    };
    const auto found = map.find(token(style, 0));
    if (found == map.end()) return;
    YGNodeStyleSetDisplay(node, static_cast<YGDisplay>(found->second));
    // A flex container lays its children out in a row, as a browser does; the
    // declaration list applies "display" after "flex-direction", so this wins.
    if (found->second == YGDisplayFlex) YGNodeStyleSetFlexDirection(node, YGFlexDirectionRow);
}

void setYogaOverflow(const StyleAttribute* style, YGNodeRef node) {
    static const KeywordMap map = {
        {"visible", YGOverflowVisible},
        {"hidden", YGOverflowHidden},
        {"scroll", YGOverflowScroll},
    };
    setKeyword(style, node, map, &YGNodeStyleSetOverflow);
}

void setYogaFlex(const StyleAttribute* style, YGNodeRef node) {
    YGNodeStyleSetFlex(node, number(token(style, 0)));
}

void setYogaFlexGrow(const StyleAttribute* style, YGNodeRef node) {
    YGNodeStyleSetFlexGrow(node, number(token(style, 0)));
}

void setYogaFlexShrink(const StyleAttribute* style, YGNodeRef node) {
    YGNodeStyleSetFlexShrink(node, number(token(style, 0)));
}

void setYogaAspectRatio(const StyleAttribute* style, YGNodeRef node) {
    YGNodeStyleSetAspectRatio(node, number(token(style, 0)));
}

void setYogaPosition(const StyleAttribute* style, YGNodeRef node) {
    static const std::unordered_map<std::string_view, YGEdge> edges = {
        {"left", YGEdgeLeft},
        {"top", YGEdgeTop},
        {"right", YGEdgeRight},
        {"bottom", YGEdgeBottom},
    };
    const auto found = edges.find(nameOf(style));
    if (found == edges.end()) return;
    const float value = number(token(style, 0));
    if (isPercent(style, 1)) {
        YGNodeStyleSetPositionPercent(node, found->second, value);
    } else {
        YGNodeStyleSetPosition(node, found->second, value);
    }
}

void setYogaMinMaxSize(const StyleAttribute* style, YGNodeRef node) {
    const std::string_view name = nameOf(style);
    if (name == "min-width") {
        setLength(style, node, &YGNodeStyleSetMinWidth, &YGNodeStyleSetMinWidthPercent);
    } else if (name == "min-height") {
        setLength(style, node, &YGNodeStyleSetMinHeight, &YGNodeStyleSetMinHeightPercent);
    } else if (name == "max-width") {
        setLength(style, node, &YGNodeStyleSetMaxWidth, &YGNodeStyleSetMaxWidthPercent);
    } else if (name == "max-height") {
        setLength(style, node, &YGNodeStyleSetMaxHeight, &YGNodeStyleSetMaxHeightPercent);
    }
}

void setYogaGap(const StyleAttribute* style, YGNodeRef node) {
    // This Yoga has no percentage gutters; a percentage cannot be honoured and
    // is not turned into a length either. (The parse hands these properties
    // over as one token, so "10%" is read as the length 10.)
    if (isPercent(style, 1)) return;
    const std::string_view name = nameOf(style);
    const float value = number(token(style, 0));
    if (name == "row-gap") {
        YGNodeStyleSetGap(node, YGGutterRow, value);
    } else if (name == "column-gap") {
        YGNodeStyleSetGap(node, YGGutterColumn, value);
    } else {
        YGNodeStyleSetGap(node, YGGutterRow, value);
        YGNodeStyleSetGap(node, YGGutterColumn, value);
    }
}

void setYogaMargin(const StyleAttribute* style, YGNodeRef node) {
    setBoxEdges(style, node, &YGNodeStyleSetMargin, &YGNodeStyleSetMarginPercent);
}

void setYogaPadding(const StyleAttribute* style, YGNodeRef node) {
    setBoxEdges(style, node, &YGNodeStyleSetPadding, &YGNodeStyleSetPaddingPercent);
}

bool applyStyles(const StyleAttribute* styles, YGNodeRef node) {
    for (const StyleAttribute* style = styles; style != nullptr && style->values != nullptr;
         style = style->next) {
        if (style->values->count < 1 || style->name == nullptr) continue;
        const auto found = styleSetters.find(style->name);
        if (found == styleSetters.end()) continue;
        for (int32_t i = 0; i < style->values->count; ++i) {
            double value = 0;
            if (pastLayoutRange(token(style, i), value)) {
                logErrorFormat(
                    "style %s: %g is past the range of the layout engine (at most "
                    "%g either way)",
                    style->name, value, static_cast<double>(FLT_MAX));
                return false;
            }
        }
        found->second(style, node);
    }
    return true;
}

YGConfigRef newRootConfig() {
    YGConfigRef config = YGConfigNew();
    YGConfigSetPointScaleFactor(config, 2.0f);
    YGConfigSetErrata(config, YGErrataAll);
    YGConfigSetUseWebDefaults(config, true);
    return config;
}

namespace {

// The configuration of every element node: Yoga's defaults (column layout,
// no shrinking) without rounding to a pixel grid. The page is vector output
// measured in millimetres: Yoga's default grid of one whole unit put identical
// invoice rows 6 and 7 apart in turn, and any grid makes such spacing uneven.
// It lives as long as the process, like Yoga's own default configuration.
YGConfigConstRef elementConfig() {
    static const YGConfigRef config = [] {
        YGConfigRef c = YGConfigNew();
        YGConfigSetPointScaleFactor(c, 0.0f);
        return c;
    }();
    return config;
}

// Binds node, its descendants and its following siblings; depth is node's
// (the document node lies at 0). False, at once, when a style was refused.
bool bindFrom(DOMNode* node, YGNodeRef yogaNode, uint32_t depth) {
    // Down through first children by recursion (the tree is at most a few
    // hundred levels deep), along siblings by iteration (lists can be long).
    while (node != nullptr && yogaNode != nullptr) {
        YGNodeSetContext(yogaNode, node);
        if (node->styles != nullptr && !applyStyles(node->styles, yogaNode)) return false;
        const bool measured = isMeasuredText(node);
        if (measured) YGNodeSetMeasureFunc(yogaNode, &measureText);
        // Yoga refuses children under a measured node (it aborts); text nodes
        // have none, and nothing below one could be laid out anyway.
        if (node->firstChild != nullptr && !measured) {
            node->firstChild->layout = node->layout;
            // Content under the depth cap is laid out apart (capped_layout.h).
            YGNodeRef parentYoga = yogaNode;
            if (depth == CAPPED_DEPTH && node->layout != nullptr) {
                if (YGNodeRef root = node->layout->capped.setAside(yogaNode)) parentYoga = root;
            }
            YGNodeRef childYoga = YGNodeNewWithConfig(elementConfig());
            YGNodeInsertChild(parentYoga, childYoga, 0);
            if (!bindFrom(node->firstChild, childYoga, depth + 1)) return false;
        }
        DOMNode* sibling = node->nextSibling;
        YGNodeRef owner = YGNodeGetOwner(yogaNode);
        if (sibling == nullptr || owner == nullptr) return true;
        sibling->layout = node->layout;
        YGNodeRef siblingYoga = YGNodeNewWithConfig(elementConfig());
        YGNodeInsertChild(owner, siblingYoga, YGNodeGetChildCount(owner));
        node = sibling;
        yogaNode = siblingYoga;
    }
    return true;
}

}  // namespace

bool bindLayout(DOMNode* node, YGNodeRef yogaNode) {
    uint32_t depth = 0;
    for (const DOMNode* up = node != nullptr ? node->parent : nullptr; up != nullptr;
         up = up->parent) {
        ++depth;
    }
    return bindFrom(node, yogaNode, depth);
}

void freeLayoutTree(YGNodeRef root) {
    if (root == nullptr) return;
    std::vector<YGNodeRef> pending{root};
    while (!pending.empty()) {
        YGNodeRef node = pending.back();
        pending.pop_back();
        const size_t count = YGNodeGetChildCount(node);
        for (size_t i = 0; i < count; ++i) pending.push_back(YGNodeGetChild(node, i));
        YGNodeRemoveAllChildren(node);
        YGNodeFree(node);
    }
}
