// Lines of text that hold page numbers. A page-number placeholder is laid out
// as the ten digits "0123456789"; on a page its number is narrower, the text
// after it on its line closes up, and the whole line then moves right by the
// share of that unused room that keeps it where its container aligns it:
// none when the line starts its box, half when it is centred, all of it when
// it ends the box.
#pragma once

#include <yoga/Yoga.h>

#include <memory>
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

    OpenLine* lineAt(float y);
    static double alignmentOf(const OpenLine& line, YGNodeRef block);

    std::vector<OpenLine> openLines;
    std::vector<Recent> recent;
    float recentY = 0;
};
