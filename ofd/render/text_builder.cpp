#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/logger.h"
#include "base/utf8.h"
#include "layout/css_property_ids.h"
#include "layout/css_values.h"
#include "layout/dom.h"
#include "layout/fonts.h"
#include "layout/layout_result.h"
#include "layout/text.h"
#include "layout/text_line.h"
#include "ofd/model/ofd_root.h"
#include "ofd/model/page_info_object.h"
#include "ofd/model/text_object.h"
#include "ofd/render/builders.h"
#include "ofd/render/log_excerpt.h"

namespace {

int readWeight(const TokenList* list) {
    if (list == nullptr) return 0;
    const char* token = list->tokens[0];
    if (std::strcmp(token, "bold") == 0) return 900;
    const long value = std::strtol(token, nullptr, 10);
    return value > 0 && value <= 100000 ? static_cast<int>(value) : 0;
}

// Measuring gives no lines to text whose size is out of range: it is left
// out, and said so once, here, where every text element is visited once.
void warnIfSizeOutOfRange(const DOMNode* node) {
    if (node->text == nullptr || node->text[0] == 0 || !isMeasuredText(node)) return;
    constexpr uint32_t properties[] = {CSS_FONT_SIZE};
    TokenList* found[1];
    findInheritedStyles(node, properties, found, 1);
    const float size = textFontSize(found[0]);
    if (isMeasurableFontSize(size)) return;
    std::string start = utf8Prefix(node->text, 20).value_or("");
    if (utf8Length(node->text) > 20) start += "...";
    logWarnFormat("font size %g of %s is out of range (0 to %g): its text \"%s\" is left out",
                  static_cast<double>(size), describeElement(node).c_str(),
                  static_cast<double>(MAX_FONT_SIZE), start.c_str());
}

}  // namespace

void buildTextObject(DOMNode* node, OFDRoot* root, PlacementInfo& placement) {
    if (node == nullptr || root == nullptr) return;
    if (node->lines.empty()) {
        warnIfSizeOutOfRange(node);
        return;
    }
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
    ScrollObject* scroll = findEnclosingScroll(node, *root);
    // A contents entry's reference characters are the last characters of
    // its text: counted back from its last line (a long title breaks over
    // lines, and the reference characters may too).
    std::vector<int> referenceChars(node->lines.size(), 0);
    if (node->textFlags == TEXT_TOC_ENTRY) {
        size_t left = TOC_REFERENCE_COUNT;
        for (size_t i = node->lines.size(); i-- > 0 && left > 0;) {
            const size_t length = utf8Length(node->lines[i].text.c_str());
            referenceChars[i] = static_cast<int>(std::min(left, length));
            left -= static_cast<size_t>(referenceChars[i]);
        }
    }

    // The last line is aligned in the width the layout finally gave the box,
    // whatever width the text was last measured at; once, as the line is
    // then copied into its object.
    TextLine& last = node->lines.back();
    if (last.align != TextAlign::Left) {
        alignLastLine(last, node->box.width);
        last.align = TextAlign::Left;
    }
    for (size_t index = 0; index < node->lines.size(); ++index) {
        TextLine& line = node->lines[index];
        if (line.advances.empty()) continue;
        // The placeholders compute their number when each page is written.
        const bool placeholder = node->textFlags == PAGE_NUMBER || node->textFlags == PAGE_COUNT;
        TextObject* text =
            placeholder ? new PageInfoObject(node, node->textFlags) : new TextObject(node);
        copyAnchorLink(node, text);
        text->boundary.height = line.fontHeight;
        // Every line at its own top, so that a leading empty line leaves its
        // gap above the first drawn line.
        text->boundary.y += line.top;
        line.top = line.ascent;
        text->boundary.x += line.offsetX;
        // The line of the dots and the page number keeps its node's width.
        text->tocReferenceChars = referenceChars[index];
        if (text->tocReferenceChars != TOC_REFERENCE_COUNT) setBoxWidth(text->boundary, line.width);
        line.offsetX = 0;
        text->fontSize = fontSize;
        text->fillColor = textColor;
        text->alpha = textColor.a;
        text->fontId = font->resourceId;
        text->textFlags = node->textFlags;
        if (linkTarget != nullptr) text->linkTarget = linkTarget;
        text->weight = fontWeight;
        text->assignGlyphRun(line);
        // Its place in the laid-out strip, before placement moves it.
        const float layoutX = text->boundary.x;
        const float layoutY = text->boundary.y;
        // The enclosing tag (when there is one) records the object, with
        // its page; inside a scroll block the block's page, found later.
        if (scroll != nullptr) {
            scroll->addChild(DRAW_ORDER_FRONT, text);
            applyCustomTag(node, root, PlacementInfo{}, text->id);
        } else if (root->addObject(DRAW_ORDER_FRONT, text, placement) != 0) {
            continue;  // left out (logged)
        } else {
            applyCustomTag(node, root, placement, text->id);
        }
        root->numberLines.add(text, node, layoutX, layoutY);
    }
}
