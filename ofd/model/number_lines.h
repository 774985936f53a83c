// Lines of text that hold page numbers. A page-number placeholder is laid out
// as the ten digits "0123456789"; on a page its number is narrower, the text
// after it on its line closes up, and the whole line then moves right by the
// share of that unused room that keeps it where its container aligns it:
// none when the line starts its box, half when it is centred, all of it when
// it ends the box.
#pragma once

#include <yoga/Yoga.h>

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

struct DOMNode;
class PageInfoObject;
class TextObject;

// One line, shared (read only) by the text objects on it once the render walk
// has left it.
struct NumberLine {
    // The page-number objects on the line, in the order they were made (not
    // owned).
    std::vector<const PageInfoObject*> numbers;
    // The share of the room its numbers leave unused on a page by which every
    // object of the line moves right: 0 (start), 0.5 (centred), 1 (end), or
    // between for space distributed around the line's box.
    double alignment = 0;
};

// The in-flow items of a row, as the alignment of a line reads them.
struct NumberRowItems {
    size_t count = 0;
    double used = 0;                               // their widths and margins
    std::unordered_map<YGNodeRef, size_t> places;  // each one's place among them
};

// The bookkeeping of the render walk that finds the lines. A line is the text
// made at one y in the laid-out strip inside the block that holds a
// placeholder's element (the element the placeholder stands in), from the
// text just before the placeholder to the last text made before the walk
// leaves that block. Text further right than a placeholder closes up on it.
class NumberLines {
  public:
    // A text object just made and handed over, at (x, y) in the laid-out
    // strip (before placement moved it) and made for node.
    void add(TextObject* object, const DOMNode* node, float x, float y);
    // The walk leaves the element: the placeholders it holds close, and the
    // lines it holds are complete and take the alignment of their container.
    void leave(YGNodeRef element);

  private:
    struct OpenNumber {
        const PageInfoObject* number;
        const DOMNode* block;  // the element holding the placeholder's element
        float right;           // laid-out x of its right edge
    };
    struct OpenLine {
        std::shared_ptr<NumberLine> line;
        const DOMNode* block;  // that of its first placeholder
        const DOMNode* text;   // the first placeholder's text node
        float y;
        float numberWidth;  // the first placeholder's measured width (ten digits)
        std::vector<OpenNumber> numbers;
    };
    // A text made at the y of the latest one, in order.
    struct Recent {
        TextObject* object;
        const DOMNode* node;
    };
    // The open line at y opened first, and its key; null when none.
    std::pair<OpenLine*, uint64_t> lineAt(float y);
    double alignmentOf(const OpenLine& line, YGNodeRef block);
    YGNodeRef childFor(YGNodeRef parent, const DOMNode* dom);
    const NumberRowItems& rowItems(YGNodeRef row);

    // The open lines by key, in the order they were opened.
    std::map<uint64_t, OpenLine> openLines;
    uint64_t nextKey = 0;
    // The keys of the open lines by their y.
    std::multimap<double, uint64_t> linesByY;
    // For each block that an open line or number names, the keys of the lines
    // to look at when the walk leaves it: a block of many placeholders holds
    // many lines, and every element the walk leaves would otherwise look at each.
    std::unordered_map<const DOMNode*, std::vector<uint64_t>> linesOfBlock;
    // What the alignment reads of a node's children, found once for each
    // node: lines are closed one by one, many of them in the same wide block.
    std::unordered_map<YGNodeRef, std::unordered_map<const DOMNode*, YGNodeRef>> childrenByDom;
    std::unordered_map<YGNodeRef, NumberRowItems> rows;
    std::vector<Recent> recent;
    float recentY = 0;
};
