// Borders: up to four stroked side lines, or one outline of all sides.
#include "ofd/render/border_builder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "htmlcss/css_tokenizer.h"
#include "htmlcss/property_values.h"
#include "layout/css_property_ids.h"
#include "layout/dom.h"
#include "ofd/model/ofd_root.h"
#include "ofd/model/path_object.h"
#include "ofd/render/builders.h"
#include "ofd/render/element_decoration.h"

namespace {

// Compares with the CSS line-style keywords exactly, so callers pass a lower-cased word.
bool isLineStyle(std::string_view word) {
    static constexpr std::string_view styles[] = {"none",   "hidden", "dotted", "dashed", "solid",
                                                  "double", "groove", "ridge",  "inset",  "outset"};
    return std::find(std::begin(styles), std::end(styles), word) != std::end(styles);
}

// The match is exact and case-sensitive; parseBorderValue passes the lower-cased token.
bool isWidthKeyword(std::string_view word) {
    return word == "thin" || word == "medium" || word == "thick";
}

bool startsWithNumber(std::string_view token) {
    // A sign counts only when something follows it: "-.5" and "1px" start with a number, while
    // "+", "." and "px" do not.
    size_t i = token.size() > 1 && (token[0] == '-' || token[0] == '+') ? 1 : 0;
    if (i < token.size() && token[i] == '.') ++i;
    return i < token.size() && std::isdigit(static_cast<unsigned char>(token[i])) != 0;
}

// Accepts "%" or a run of letters that is not a keyword. In "1px solid" the "px" is read as the
// unit, but in "1 solid" the word "solid" stays a style and is not taken as a unit.
bool isUnit(std::string_view token) {
    if (token == "%") return true;
    if (token.empty()) return false;
    for (char c : token) {
        if (std::isalpha(static_cast<unsigned char>(c)) == 0) return false;
    }
    const std::string lower = htmlcss::toAsciiLower(token);
    return !isLineStyle(lower) && !isWidthKeyword(lower) && !htmlcss::isColorKeyword(lower);
}

// The tokenizer splits "#" from its digits, so each hex part arrives as its own token of one or
// two digits.
bool isHexComponent(std::string_view token) {
    return (token.size() == 1 || token.size() == 2) &&
           std::all_of(token.begin(), token.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// Index after the colour that starts at tokens[i]: "#" with its components,
// a function up to its ")", or one word.
int32_t colorEnd(const TokenList* tokens, int32_t i) {
    const std::string_view head = tokens->tokens[i];
    int32_t end = i + 1;
    // After "#", at most four hex tokens are taken (end stops at i + 4). A function token runs up
    // to and including its ")", or to the end of the list when it is never closed. Any other word
    // is one token.
    if (head == "#") {
        while (end < tokens->count && end - i <= 4 && isHexComponent(tokens->tokens[end])) ++end;
    } else if (!head.empty() && head.back() == '(') {
        while (end < tokens->count && std::string_view(tokens->tokens[end]) != ")") ++end;
        if (end < tokens->count) ++end;
    }
    return end;
}

// The order left, top, right, bottom matches sideIds in drawBorders and the indexing of
// node->borderWidths.
enum Side { LEFT = 0, TOP = 1, RIGHT = 2, BOTTOM = 3 };

// Infinite or NaN widths, zero widths, hidden styles and fully transparent colours are rejected
// before any path is allocated.
bool isDrawn(const BorderValue& value, float width) {
    return std::isfinite(width) && width > 0 && !isHiddenStyle(value.style) && value.color.a > 0;
}

// A stroked path of the value's colour, alpha, width and dash pattern.
PathObject* strokedPath(const DOMNode* node, const BorderValue& value, float width) {
    auto* path = new PathObject(node);
    path->stroke = true;
    path->strokeSet = true;
    path->strokeColor = value.color;
    // Alpha is capped at 255.
    path->alpha = std::min(value.color.a, 255);
    path->lineWidth = width;
    makeDashPattern(path->dashPattern, value.style, width);
    return path;
}

// One outline of all four sides, centred on the box edges: the boundary is
// the box grown by half the line width, so it holds the whole stroke.
void drawOutline(DOMNode* node, OFDRoot* root, PlacementInfo& placement, const BorderValue& value,
                 float width) {
    if (!isDrawn(value, width)) return;
    PathObject* path = strokedPath(node, value, width);
    // Borders go in front, while backgrounds go in DRAW_ORDER_BACK, so a border is drawn over its
    // element's fill.
    const std::optional<DecorationArea> area =
        fileDecoration(node, root, placement, path, DRAW_ORDER_FRONT);
    if (!area) return;
    const float half = width / 2;
    const Box& box = area->box;
    // A box cut at its page's end has no bottom edge there.
    path->boundary =
        Box{box.x - half, box.y - half, box.width + width, box.height + (area->cut ? half : width)};
    // The outline is shifted by half the width so that the stroke lies inside the boundary's local
    // coordinates.
    const Box edges{half, half, box.width, box.height};
    if (area->cut) {
        path->openBottomOutline(edges, borderRadius(node));
    } else {
        path->boxOutline(edges, borderRadius(node));
    }
}

// One side as an open line centred on its box edge, its boundary the line's
// length by the line width.
void drawSide(DOMNode* node, OFDRoot* root, PlacementInfo& placement, const BorderValue& value,
              float width, Side side) {
    if (!isDrawn(value, width)) return;
    PathObject* path = strokedPath(node, value, width);
    const std::optional<DecorationArea> area =
        fileDecoration(node, root, placement, path, DRAW_ORDER_FRONT, side != BOTTOM);
    if (!area) return;
    const float half = width / 2;
    const Box& box = area->box;
    switch (side) {
        case LEFT:
        case RIGHT:
            // With box.x at 10 and a width of 4, the left boundary starts at x 8 and is 4 wide;
            // the line runs at local x 2, the middle of that strip.
            path->boundary =
                Box{(side == LEFT ? box.x : box.x + box.width) - half, box.y, width, box.height};
            path->line(half, 0, half, box.height);
            break;
        case TOP:
        case BOTTOM:
            path->boundary =
                Box{box.x, (side == TOP ? box.y : box.y + box.height) - half, box.width, width};
            path->line(0, half, box.width, half);
            break;
    }
}

}  // namespace

BorderValue parseBorderValue(const TokenList* tokens) {
    BorderValue value;
    if (tokens == nullptr) return value;
    bool widthSeen = false;
    bool colorSeen = false;
    // Each branch moves i forward by at least one token, so the loop always ends.
    for (int32_t i = 0; i < tokens->count;) {
        const std::string_view token = tokens->tokens[i];
        const std::string lower = htmlcss::toAsciiLower(token);
        if (token.empty()) {
            ++i;
        } else if (isLineStyle(lower)) {
            // The first style keyword wins; any later ones are consumed and ignored.
            if (value.style.empty()) value.style = lower;
            ++i;
        } else if (!widthSeen && startsWithNumber(token)) {
            widthSeen = true;
            value.width = std::strtof(tokens->tokens[i], nullptr);
            ++i;
            // The unit is consumed only when the next token qualifies as one, so "2 red" leaves
            // "red" for the colour branch.
            if (i < tokens->count && isUnit(tokens->tokens[i])) value.unit = tokens->tokens[i++];
        } else if (!widthSeen && isWidthKeyword(lower)) {
            widthSeen = true;  // no number: nothing is drawn
            ++i;
        } else {
            const int32_t end = colorEnd(tokens, i);
            if (!colorSeen) {
                colorSeen = true;
                // The colour's tokens are copied into a list of their own, so parseColor sees only
                // them and not the rest of the value.
                TokenList* colorTokens = createTokenList();
                bool copied = colorTokens != nullptr;
                for (int32_t k = i; copied && k < end; ++k) {
                    copied = appendToken(colorTokens, tokens->tokens[k],
                                         std::string_view(tokens->tokens[k]).size());
                }
                // Unknown text still gives opaque black (the border is drawn).
                if (copied) parseColor(colorTokens, value.color);
                if (colorTokens != nullptr) {
                    // This list was created here, so it is released here: its contents first, then
                    // the list itself.
                    freeTokenList(colorTokens);
                    delete colorTokens;
                }
            }
            i = end;
        }
    }
    return value;
}

bool isHiddenStyle(const std::string& style) {
    return style == "none" || style == "hidden";
}

void makeDashPattern(std::vector<float>& dashes, const std::string& style, float width) {
    if (style == "dashed") {
        // A width of 2 gives dashes of 10 and 2 when dashed, and 2 and 4 when dotted.
        dashes.push_back(5 * width);
        dashes.push_back(width);
    } else if (style == "dotted") {
        dashes.push_back(width);
        dashes.push_back(2 * width);
    }
}

void drawBorders(DOMNode* node, OFDRoot* root, PlacementInfo& placement) {
    if (node == nullptr || root == nullptr) return;
    const TokenList* all = findStyleById(node, CSS_BORDER, false);
    const uint32_t sideIds[4] = {CSS_BORDER_LEFT, CSS_BORDER_TOP, CSS_BORDER_RIGHT,
                                 CSS_BORDER_BOTTOM};
    const TokenList* sides[4];
    BorderValue sideValues[4];
    bool anySide = false;
    bool sideHidden = false;
    for (int i = 0; i < 4; ++i) {
        sides[i] = findStyleById(node, sideIds[i], false);
        if (sides[i] == nullptr) continue;
        anySide = true;
        sideValues[i] = parseBorderValue(sides[i]);
        // Any side written as "none" or "hidden" switches off the single outline below.
        sideHidden = sideHidden || isHiddenStyle(sideValues[i].style);
    }
    const BorderValue shorthand = parseBorderValue(all);
    // The shorthand draws one closed outline unless it, or one of the sides,
    // is switched off; then each side is drawn on its own.
    if (all != nullptr && !isHiddenStyle(shorthand.style) && !sideHidden) {
        // The outline uses the left border width for all four sides.
        drawOutline(node, root, placement, shorthand, node->borderWidths[LEFT]);
        return;
    }
    if (all == nullptr && !anySide) return;
    for (int i = 0; i < 4; ++i) {
        // A side's own value overrides the shorthand. With "border: 1px solid" and "border-left:
        // none", the left side draws nothing and the other three sides use the shorthand.
        const BorderValue* value = sides[i] != nullptr ? &sideValues[i]
                                   : all != nullptr    ? &shorthand
                                                       : nullptr;
        if (value != nullptr) {
            // The stroke width comes from the laid-out node's border widths, not from the width
            // parsed out of the value.
            drawSide(node, root, placement, *value, node->borderWidths[i], static_cast<Side>(i));
        }
    }
}
