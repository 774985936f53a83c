#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "app/logger.h"
#include "layout/css_property_ids.h"
#include "layout/css_values.h"
#include "layout/dom.h"
#include "layout/fonts.h"
#include "layout/layout_result.h"
#include "layout/text.h"
#include "ofd/ofd_root.h"
#include "ofd/text_object.h"

namespace {

int readWeight(const TokenList* list) {
    if (list == nullptr) return 0;
    const char* token = list->tokens[0];
    if (std::strcmp(token, "bold") == 0) return 900;
    const long value = std::strtol(token, nullptr, 10);
    return value > 0 && value <= 100000 ? static_cast<int>(value) : 0;
}

}  // namespace

void buildTextObject(DOMNode* node, OFDRoot* root, PlacementInfo& placement, bool* lastWasPageInfo,
                     PageInfoObject** lastPageInfo) {
    (void)lastPageInfo;
    if (node == nullptr || root == nullptr || node->lines.empty()) return;
    if (root->document == nullptr) return;
    FontRecord* head = node->layout != nullptr ? node->layout->fonts : nullptr;
    if (head == nullptr) {
        logErrorFormat("text node without fonts; its text is left out");
        return;
    }
    const char* linkTarget = findAttribute(node, "DIR_A_ID", true);
    constexpr uint32_t properties[] = {CSS_COLOR, CSS_FONT_SIZE, CSS_FONT_WEIGHT, CSS_FONT_FAMILY};
    TokenList* found[std::size(properties)];
    findInheritedStyles(node, properties, found, std::size(properties));
    const TokenList* color = found[0];
    const TokenList* size = found[1];
    const TokenList* weight = found[2];
    const char* family = firstToken(found[3]);
    FontRecord* font = family != nullptr ? findOrLoadFont(head, family) : head;
    if (font->resourceId == 0) font->resourceId = root->document->maxUnitId++;
    Color textColor;
    if (color != nullptr) parseColor(color, textColor);
    const float fontSize = textFontSize(size);  // the size the text was measured at
    const int fontWeight = readWeight(weight);
    ScrollObject* scroll = findEnclosingScroll(node);

    for (TextLine& line : node->lines) {
        if (line.advances.empty()) continue;
        if (node->textFlags == PAGE_NUMBER || node->textFlags == PAGE_COUNT) {
            // Page-number and page-count placeholders become page-number
            // objects (which compute their text when each page is written)
            // together with the followers they carry; until those exist such
            // lines make no object.
            continue;
        }
        auto* text = new TextObject(node);
        if (lastWasPageInfo != nullptr) *lastWasPageInfo = false;
        copyAnchorLink(node, text);
        text->boundary.height = line.fontHeight;
        // Every line at its own top, so that a leading empty line leaves its
        // gap above the first drawn line.
        text->boundary.y += line.top;
        line.top = line.ascent;
        text->boundary.x += line.offsetX;
        if (!endsWith(line.text, TOC_REFERENCE_CHARS)) setBoxWidth(text->boundary, line.width);
        line.offsetX = 0;
        text->fontSize = fontSize;
        text->fillColor = textColor;
        text->alpha = textColor.a;
        text->fontId = font->resourceId;
        text->textFlags = node->textFlags;
        if (linkTarget != nullptr) text->linkTarget = linkTarget;
        text->weight = fontWeight;
        text->assignGlyphRun(line);
        if (scroll != nullptr) {
            scroll->addChild(DRAW_ORDER_FRONT, text);
        } else {
            root->addObject(DRAW_ORDER_FRONT, text, placement);
        }
        // The element's custom tag (when it has one) records the object's ID
        // here once custom tags are written.
    }
}
