/*
 * Builds the page number or page count for each page out of the placeholder's measured digits.
 * numberText picks the number, and digitAt finds each of its digits in the placeholder's line.
 * shownLine makes a line from the advances and glyphs it finds, which writtenBoundary and write
 * then use. unusedRoom takes the same advances without making the line. The object itself is not
 * changed, except for a one-time warning flag.
 */
#include "ofd/model/page_info_object.h"

#include "base/logger.h"
#include "layout/dom.h"
#include "ofd/model/document.h"

namespace {

// Adds up in double, so summing many float advances loses less precision.
double sumOf(const std::vector<float>& values) {
    double sum = 0;
    for (float value : values) sum += value;
    return sum;
}

}  // namespace

PageInfoObject::PageInfoObject(const DOMNode* node, int kind) : TextObject(node), kind(kind) {}

PageInfoObject::~PageInfoObject() = default;

std::string PageInfoObject::numberText(const Page* page) const {
    if (page == nullptr) return "";
    // index counts from 0, so the page at index 0 shows "1".
    if (kind == PAGE_NUMBER) return std::to_string(page->index + 1);
    if (kind == PAGE_COUNT && page->document != nullptr) {
        return std::to_string(page->document->pages.size());
    }
    return "";
}

size_t PageInfoObject::digitAt(char digit) const {
    const size_t at = line.text.find(digit);
    // npos from find is also at or past advances.size(), so one test covers a missing digit and a
    // digit past the measured advances.
    if (at >= line.advances.size() || singleGlyphOf(line, at) < 0) return std::string::npos;
    return at;
}

TextLine PageInfoObject::shownLine(const Page* page) const {
    TextLine shown = line;
    shown.text = numberText(page);
    shown.advances.clear();
    shown.glyphIds.clear();
    shown.clusters.clear();
    std::string missing;
    for (char digit : shown.text) {
        const size_t at = digitAt(digit);
        // A digit that is not found stays in the text without an advance or glyph, so the text can
        // be longer than the advances.
        if (at == std::string::npos) {
            missing += digit;
            continue;
        }
        shown.advances.push_back(line.advances[at]);
        shown.glyphIds.push_back(line.glyphIds[static_cast<size_t>(singleGlyphOf(line, at))]);
    }
    // exchange returns the old value, so each object logs this once, on the first page that meets
    // it.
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
    const std::string number = numberText(page);
    if (number.empty()) return 0;  // nothing written: nothing closes up
    // The advances shownLine takes, without making the line: every text of
    // the number's line asks for this on every page.
    double shown = 0;
    for (char digit : number) {
        const size_t at = digitAt(digit);
        if (at != std::string::npos) shown += line.advances[at];
    }
    // With ten digits 5 wide each (50 in all), page 7 shows "7" at 5 wide, which leaves 45.
    return sumOf(line.advances) - shown;
}

Box PageInfoObject::writtenBoundary(const Page* page) const {
    // Placed on its line like any text of it, as wide as its digits.
    Box shown = TextObject::writtenBoundary(page);
    shown.width = static_cast<float>(sumOf(shownLine(page).advances));
    return shown;
}

int PageInfoObject::write(XmlElement parent, const Page* page) {
    const TextLine shown = shownLine(page);
    // Nothing is written for a null page or another kind of object.
    if (shown.text.empty()) return 0;
    return writeLine(parent, page, shown);
}
