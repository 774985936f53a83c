// The table of contents. Every element with an "outline" attribute is an
// entry (the attribute's value is its title); the entries are added to the
// node tree, before it is laid out, as link elements under the document's
// last "nav" element, so they are measured and drawn like any other text.
// Each entry's title ends in the reference characters, which text measuring
// shapes in the entry's font; when the entry is written, they give way to the
// leader dots and the page number of the entry's destination.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DOMNode;

// The characters appended to every entry title: the leader dot and the ten
// digits. A table-of-contents line that ends with them keeps its node's
// width for the dots.
inline constexpr const char* TOC_REFERENCE_CHARS = ".0123456789";
inline constexpr int TOC_REFERENCE_COUNT = 11;

struct TocEntry {
    std::string id;     // destination name, "DIR_" + its number in the run
    int32_t depth = 0;  // how many ancestors of the titled element are titled too
    std::string title;  // the title on one line, then TOC_REFERENCE_CHARS
};

// The entries of the tree in document order, numbered from 1 in every call
// (one call per run); each titled element gets the attribute "DIR_ID" with
// its entry's id. *nav is set to the last "nav" element (null when none).
std::vector<TocEntry> collectTocEntries(DOMNode* root, DOMNode** nav);

// Collects the entries and, when the tree has a "nav" element, appends to the
// last one an "a" element per entry (its "href" the "#" + id) holding one
// text node: the title, flagged TEXT_TOC_ENTRY, with "DIR_A_ID" = "#" + id
// and a left margin of 6 per level of depth. An entry without a title (only
// the reference characters) is logged as a warning and kept: its line shows
// the dots and the number.
void buildToc(DOMNode* root);
