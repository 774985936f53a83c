// Scroll blocks: an element with an "overflow" style collects its descendants' objects.
#include "ofd/builders.h"

#include "layout/dom.h"
#include "ofd/objects.h"
#include "ofd/ofd_root.h"

void handOverObject(const DOMNode* node, OFDRoot* root, const int& drawOrder, BaseObject* object,
                    PlacementInfo& placement) {
    if (object == nullptr) return;
    if (ScrollObject* block = findEnclosingScroll(node)) {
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
    if (ScrollObject* outer = findEnclosingScroll(node->parent)) {
        outer->addChild(DRAW_ORDER_FRONT, block);
        block->pageIndex = outer->pageIndex;
        block->pageId = outer->pageId;
    } else {
        if (root->addObject(DRAW_ORDER_FRONT, block, placement) != 0) return;  // left out, logged
        block->pageIndex = placement.pageIndex;
        block->pageId = placement.pageId;
    }
    node->scroll = block;
}
