#include "ofd/page_info_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/logger.h"
#include "layout/dom.h"
#include "ofd/document.h"
#include "ofd/ofd_root.h"

namespace {

// Positions in the laid-out strip are equal within this (layout units).
constexpr float SAME_PLACE = 0.01f;

float sumOf(const std::vector<float>& values) {
    double sum = 0;
    for (float value : values) sum += value;
    return static_cast<float>(sum);
}

}  // namespace

PageInfoObject::PageInfoObject(const DOMNode* node, int kind) : TextObject(node), kind(kind) {
    // The text node's parent is the placeholder element; its parent the block.
    if (node != nullptr && node->parent != nullptr) {
        block = node->parent->parent != nullptr ? node->parent->parent : node->parent;
    }
}

PageInfoObject::~PageInfoObject() = default;

std::string PageInfoObject::numberText(const Page* page) const {
    if (page == nullptr) return "";
    if (kind == PAGE_NUMBER) return std::to_string(page->index + 1);
    if (kind == PAGE_COUNT && page->document != nullptr) {
        return std::to_string(page->document->pages.size());
    }
    return "";
}

int PageInfoObject::write(xmlNode* parent, const Page* page) {
    const std::string number = numberText(page);
    if (number.empty()) return 0;
    // Each digit's measured advance and glyph from the placeholder's line.
    TextLine shown = line;
    shown.text = number;
    shown.advances.clear();
    shown.glyphIds.clear();
    std::string missing;
    for (char digit : number) {
        const size_t at = line.text.find(digit);
        if (at == std::string::npos || at >= line.advances.size() || at >= line.glyphIds.size()) {
            missing += digit;
            continue;
        }
        shown.advances.push_back(line.advances[at]);
        shown.glyphIds.push_back(line.glyphIds[at]);
    }
    if (!missing.empty() && !warnedMissingDigit) {
        // The placeholder's digits were broken over two lines.
        warnedMissingDigit = true;
        logWarnFormat(
            "page number %s on page %d: digits '%s' are not on the line of placeholder %d (its "
            "digits were broken over lines); written without their glyphs",
            number.c_str(), page->index + 1, missing.c_str(), id);
    }

    // The room the number leaves unused, and the room already closed up by
    // placeholders before this one on its line: every follower stands at its
    // placed x minus both, so nothing accumulates from page to page.
    const double room = static_cast<double>(sumOf(line.advances)) - sumOf(shown.advances);
    const double before = static_cast<double>(placedX) - boundary.x;
    for (const Follower& follower : followers) {
        follower.object->boundary.x = static_cast<float>(follower.placedX - (before + room));
    }

    const Box placed = boundary;
    boundary.width = sumOf(shown.advances);
    const int result = writeLine(parent, page, shown);
    boundary = placed;
    return result;
}

void trackPageInfoFollowers(OFDRoot* root, TextObject* object, float layoutX, float layoutY) {
    if (root == nullptr || object == nullptr) return;
    for (PageInfoObject* open : root->openPageInfos) {
        if (std::fabs(layoutY - open->layoutY) <= SAME_PLACE &&
            layoutX >= open->layoutRight - SAME_PLACE) {
            open->followers.push_back({object, object->boundary.x});
        }
    }
    auto* placeholder = dynamic_cast<PageInfoObject*>(object);
    if (placeholder == nullptr) return;
    placeholder->placedX = object->boundary.x;
    placeholder->layoutY = layoutY;
    placeholder->layoutRight = layoutX + sumOf(object->line.advances);
    root->openPageInfos.push_back(placeholder);
}

void closePageInfoBlock(OFDRoot* root, const DOMNode* element) {
    if (root == nullptr || root->openPageInfos.empty()) return;
    auto& open = root->openPageInfos;
    open.erase(std::remove_if(open.begin(), open.end(),
                              [element](const PageInfoObject* p) { return p->block == element; }),
               open.end());
}
