#include "layout/toc.h"

#include <cstdio>
#include <utility>

#include "base/logger.h"
#include "base/utf8.h"
#include "layout/css_property_ids.h"
#include "layout/dom.h"

namespace {

// One line: a tab, carriage return or line feed in a title would break the
// entry over lines, away from its dots and number. The title then gets the
// cleaning every text of the document gets: it is measured as it will be
// written, so a control character that no XML part may hold never leaves an
// advance and a glyph without its character behind.
std::string entryTitle(const char* outline) {
    std::string title = outline;
    for (char& c : title) {
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    }
    size_t length = title.size();
    sanitizeUtf8(title.data(), &length);
    title.resize(length);
    return title + TOC_REFERENCE_CHARS;
}

// The link element and its text node of one entry; null when a node or the
// margin declaration cannot be made (the entry is then left out).
DOMNode* makeEntry(const TocEntry& entry) {
    const std::string href = "#" + entry.id;
    DOMNode* link = createDOMNode(TAG_A);
    DOMNode* text = createDOMNode(TAG_TEXT);
    if (link == nullptr || text == nullptr) {
        freeDOMTree(link);
        freeDOMTree(text);
        return nullptr;
    }
    link->addAttribute("href", 4, href.data(), href.size());
    text->addAttribute("DIR_A_ID", 8, href.data(), href.size());
    const std::string margin = std::to_string(entry.depth * 6);
    if (addStyle(text, "margin-left", CSS_TOC_MARGIN, {margin.c_str()}) == nullptr) {
        std::fputs("Memory allocation failed for sub->styles\n", stderr);
        freeDOMTree(link);
        freeDOMTree(text);
        return nullptr;
    }
    text->textFlags = TEXT_TOC_ENTRY;
    text->setText(entry.title.data(), entry.title.size());
    appendChild(link, text);
    return link;
}

}  // namespace

std::vector<TocEntry> collectTocEntries(DOMNode* root, DOMNode** nav) {
    std::vector<TocEntry> entries;
    if (nav != nullptr) *nav = nullptr;
    int32_t counter = 0;
    // Document order with an explicit stack (documents may be nested very
    // deep): a node's first child is taken before its next sibling. Each
    // entry holds a node and the depth of titled ancestors above it.
    std::vector<std::pair<DOMNode*, int32_t>> pending;
    if (root != nullptr) pending.emplace_back(root, 0);
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (node->type == TAG_NAV && nav != nullptr) *nav = node;
        const char* outline = findAttribute(node, "outline", false);
        if (node != root && node->nextSibling != nullptr)
            pending.emplace_back(node->nextSibling, depth);
        if (outline != nullptr) {
            TocEntry entry;
            entry.id = "DIR_" + std::to_string(++counter);
            entry.depth = depth;
            entry.title = entryTitle(outline);
            node->addAttribute("DIR_ID", 6, entry.id.data(), entry.id.size());
            entries.push_back(std::move(entry));
        }
        if (node->firstChild != nullptr) {
            pending.emplace_back(node->firstChild, outline != nullptr ? depth + 1 : depth);
        }
    }
    return entries;
}

void buildToc(DOMNode* root) {
    DOMNode* nav = nullptr;
    const std::vector<TocEntry> entries = collectTocEntries(root, &nav);
    if (nav == nullptr) return;
    for (const TocEntry& entry : entries) {
        // An empty "outline" (or one of characters that cannot be written)
        // gives a line of dots and a number only.
        if (entry.title == TOC_REFERENCE_CHARS) {
            logMessage(LOG_WARN, "No title content found, all is reference chars.");
        }
        appendChild(nav, makeEntry(entry));
    }
}
