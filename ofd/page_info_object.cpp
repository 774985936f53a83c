/*
 * Builds the text of a page-number or page-count placeholder for each page out of the glyphs
 * measured for the placeholder. It also records which text objects close up on the placeholder.
 * shownLine does the shared work: numberText gives the digits, write writes them, and
 * writtenBoundary and unusedRoom measure them. trackPageInfoFollowers adds a placeholder to
 * OFDRoot::openPageInfos when the placeholder is made. It also links each later object on the same
 * laid-out line, starting at or past the placeholder's right edge, to that placeholder.
 * closePageInfoBlock drops the placeholder again once the walk leaves its block.
 */
#include "ofd/page_info_object.h"

#include <algorithm>
#include <cmath>

#include "app/logger.h"
#include "layout/dom.h"
#include "ofd/document.h"
#include "ofd/ofd_root.h"

namespace {

// Positions in the laid-out strip are equal within this (layout units).
constexpr float SAME_PLACE = 0.01f;

// Sums in double, and an empty vector gives 0.
double sumOf(const std::vector<float>& values) {
    double sum = 0;
    for (float value : values) sum += value;
    return sum;
}

}  // namespace

PageInfoObject::PageInfoObject(const DOMNode* node, int kind) : TextObject(node), kind(kind) {
    // The text node's parent is the placeholder element; its parent the block.
    if (node != nullptr && node->parent != nullptr) {
        // When the placeholder element has no parent, the placeholder element itself is used as
        // the block.
        block = node->parent->parent != nullptr ? node->parent->parent : node->parent;
    }
}

PageInfoObject::~PageInfoObject() = default;

std::string PageInfoObject::numberText(const Page* page) const {
    if (page == nullptr) return "";
    // Pages are counted from 1, so index 0 shows "1".
    if (kind == PAGE_NUMBER) return std::to_string(page->index + 1);
    if (kind == PAGE_COUNT && page->document != nullptr) {
        return std::to_string(page->document->pages.size());
    }
    return "";
}

TextLine PageInfoObject::shownLine(const Page* page) const {
    TextLine shown = line;
    shown.text = numberText(page);
    shown.advances.clear();
    shown.glyphIds.clear();
    shown.clusters.clear();
    std::string missing;
    for (char digit : shown.text) {
        // Each digit takes the first place it occurs in the placeholder's text; for "0123456789",
        // digit '7' is found at 7 and takes that place's advance and glyph.
        const size_t at = line.text.find(digit);
        const long glyph = at == std::string::npos ? -1 : singleGlyphOf(line, at);
        // A digit that is not found, has no single glyph, or lies past the measured advances stays
        // in the text but gets no advance or glyph; it is collected for the warning.
        if (glyph < 0 || at >= line.advances.size()) {
            missing += digit;
            continue;
        }
        shown.advances.push_back(line.advances[at]);
        shown.glyphIds.push_back(line.glyphIds[static_cast<size_t>(glyph)]);
    }
    // exchange makes sure each object warns only once, even when pages are written on several
    // threads.
    if (!missing.empty() && !warnedMissingDigit.exchange(true)) {
        // The placeholder's digits were broken over two lines.
        logWarnFormat(
            "page number %s on page %d: digits '%s' are not on the line of placeholder %d (its "
            "digits were broken over lines); written without their glyphs",
            shown.text.c_str(), page->index + 1, missing.c_str(), id);
    }
    return shown;
}

double PageInfoObject::unusedRoom(const Page* page) const {
    if (numberText(page).empty()) return 0;  // nothing written: nothing closes up
    // For example, ten digits 5 wide each give 50; page 12 shows two digits, 10 wide, so the
    // following text moves left by 40.
    return sumOf(line.advances) - sumOf(shownLine(page).advances);
}

Box PageInfoObject::writtenBoundary(const Page* page) const {
    // Closed up on the placeholders before it, as wide as its digits.
    Box shown = TextObject::writtenBoundary(page);
    // Digits left without glyphs add no width.
    shown.width = static_cast<float>(sumOf(shownLine(page).advances));
    return shown;
}

int PageInfoObject::write(XmlElement parent, const Page* page) {
    const TextLine shown = shownLine(page);
    // An unknown kind or a null page gives empty text, so nothing is written and 0 is returned.
    if (shown.text.empty()) return 0;
    return writeLine(parent, page, shown);
}

void trackPageInfoFollowers(OFDRoot* root, TextObject* object, float layoutX, float layoutY) {
    if (root == nullptr || object == nullptr) return;
    for (const PageInfoObject* open : root->openPageInfos) {
        // The object must be on the placeholder's line within SAME_PLACE, and start no more than
        // SAME_PLACE left of the placeholder's right edge.
        if (std::fabs(layoutY - open->layoutY) <= SAME_PLACE &&
            layoutX >= open->layoutRight - SAME_PLACE) {
            object->closesUpOn.push_back(open);
        }
    }
    // This runs after the loop, so a new placeholder can follow earlier open ones but never
    // itself.
    auto* placeholder = dynamic_cast<PageInfoObject*>(object);
    if (placeholder == nullptr) return;
    placeholder->layoutY = layoutY;
    // The right edge uses the full measured placeholder width, not the width of the number shown
    // on a page.
    placeholder->layoutRight = layoutX + static_cast<float>(sumOf(object->line.advances));
    root->openPageInfos.push_back(placeholder);
}

void closePageInfoBlock(OFDRoot* root, const DOMNode* element) {
    if (root == nullptr || root->openPageInfos.empty()) return;
    auto& open = root->openPageInfos;
    // Only placeholders held by this element are closed; those of other blocks stay open.
    open.erase(std::remove_if(open.begin(), open.end(),
                              [element](const PageInfoObject* p) { return p->block == element; }),
               open.end());
}
