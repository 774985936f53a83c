// Scroll blocks: an element with an "overflow" style collects its descendants' objects.
#include "ofd/render/builders.h"

#include "base/logger.h"
#include "layout/dom.h"
#include "ofd/model/objects.h"
#include "ofd/model/ofd_root.h"
#include "ofd/render/log_excerpt.h"

void handOverObject(const DOMNode* node, OFDRoot* root, const int& drawOrder, BaseObject* object,
                    PlacementInfo& placement) {
    if (object == nullptr) return;
    if (ScrollObject* block = findEnclosingScroll(node, *root)) {
        block->addChild(drawOrder, object);
    } else {
        root->addObject(drawOrder, object, placement);
    }
}

void buildScrollContainer(DOMNode* node, OFDRoot* root, PlacementInfo& placement) {
    if (node == nullptr || findStyleByName(node, "overflow", false) == nullptr) return;
    auto* block = new ScrollObject(node);
    // A block inside another block is one of its children; only the
    // outermost block is placed on a page.
    if (ScrollObject* outer = findEnclosingScroll(node->parent, *root)) {
        // Too deep: beside its enclosing block, at the deepest level. Every
        // block of a page is placed by the same offset, so its children lie
        // where they would have.
        if (outer->level >= MAX_SCROLL_LEVELS && outer->outer != nullptr) {
            if (!root->scrollCut) {
                root->scrollCut = true;
                logWarnFormat(
                    "scroll block %s lies deeper than %d blocks: it and every block "
                    "deeper are placed at that depth",
                    describeElement(node).c_str(), MAX_SCROLL_LEVELS);
            }
            outer = outer->outer;
        }
        block->outer = outer;
        block->level = outer->level + 1;
        outer->addChild(DRAW_ORDER_FRONT, block);
        block->pageIndex = outer->pageIndex;
        block->pageId = outer->pageId;
    } else {
        if (root->addObject(DRAW_ORDER_FRONT, block, placement) != 0) return;  // left out, logged
        block->pageIndex = placement.pageIndex;
        block->pageId = placement.pageId;
    }
    root->scrollBlocks.set(node, block);
}
