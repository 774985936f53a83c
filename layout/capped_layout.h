// Layout of the content under a node at the depth cap, apart from the tree.
//
// The HTML parser hangs everything nested deeper than its cap under the
// element at the cap, in document order, so that one element can hold most
// of a pathological document (100,000 nested elements leave about 200,000
// nodes under it). Inside the flexbox tree that is very slow: the engine
// reuses an earlier result for a container only when it is asked with exactly
// the same available size, and every level of a deep chain asks with its own
// available height (each level's text makes it taller than the next), so the
// whole content under the cap is laid out again once per level above it
// (about 35 s for 100,000 nested divs with text).
//
// So binding makes the capped element a measured leaf: its children are bound
// under a root of their own, which the measure function lays out, keeping
// each result, so the content is laid out about once however many levels
// ask. The element's own style (size, margins, padding, flex item values)
// stays on it; its root copies the element's flex container values (direction,
// wrapping, alignment, gaps). Once the tree is laid out, finish() lays each
// content out in its element's final box (with the element's padding) and
// hangs its nodes under the element, where the render walk finds them with
// positions relative to the element, as if they had been there all along.
//
// What a measurement gives differs from laying the children out in place only
// in corner cases of over-deep content: an available height that is not
// exact is taken as unbounded (the engine sizes a container on its content
// then, except for percentage heights), and a width "at most" some value
// also caps the content's width at that value.
#pragma once

#include <yoga/Yoga.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "htmlcss/document.h"

// Depth (the document node lies at 0, the html element at 1) of the elements
// whose content is laid out apart: the parser's depth cap.
inline constexpr uint32_t CAPPED_DEPTH = htmlcss::MAX_TREE_DEPTH;

class CappedLayouts {
  public:
    CappedLayouts() = default;
    CappedLayouts(const CappedLayouts&) = delete;
    CappedLayouts& operator=(const CappedLayouts&) = delete;
    // Frees the flexbox nodes of content that finish() has not hung back.
    ~CappedLayouts();

    // Makes node (a bound element whose DOMNode::layout leads here, styles
    // applied, no children yet) a measured leaf and returns the root under
    // which its children's nodes are to be inserted; null (nothing changed)
    // when memory runs out.
    YGNodeRef setAside(YGNodeRef node);

    // After the tree's layout: lays each content out in its element's final
    // box and moves its nodes under the element, which stops being measured.
    void finish();

    bool empty() const { return contents.empty(); }

  private:
    struct Measurement {
        float width;
        YGMeasureMode widthMode;
        float height;
        YGMeasureMode heightMode;
        YGSize size;
    };
    struct Content {
        YGNodeRef node = nullptr;  // the element
        YGNodeRef root = nullptr;  // its children's parent until finish()
        std::vector<Measurement> measurements;
    };

    static YGSize measure(YGNodeConstRef node, float width, YGMeasureMode widthMode, float height,
                          YGMeasureMode heightMode);
    static void layOutFinal(const Content& content);

    std::unordered_map<YGNodeConstRef, Content> contents;
};
