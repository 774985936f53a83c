// Outline: elements with an "outline" attribute become document bookmarks.
#include "base/logger.h"
#include "layout/dom.h"
#include "ofd/model/ofd_root.h"
#include "ofd/model/outline.h"
#include "ofd/render/builders.h"
#include "ofd/render/log_excerpt.h"

void buildNav(DOMNode*, OFDRoot*) {}

void buildOutlineItem(DOMNode* node, OFDRoot* root, const PlacementInfo& own) {
    if (node == nullptr || root == nullptr || root->document == nullptr) return;
    if (node->type == TAG_EMBED) return;  // an attachment, not a place in the document
    const char* title = findAttribute(node, "outline", false);
    if (title == nullptr) return;
    auto* item = new OutlineObject();
    item->title = title;
    // The element's own top on its own page: the item jumps to where the
    // element starts, not to the last object drawn for it.
    if (findAttribute(node, "noclick", false) == nullptr) {
        item->left = own.box.x;
        item->top = own.box.y;
        item->pageId = own.pageId;
    }
    // The nearest outlined element at or above this one (none lies above the body).
    OutlineObject* parent = root->outlineItems.nearest(node);
    if (parent != nullptr) {
        if (!appendOutlineChild(parent, item) && !root->outlineCut) {
            root->outlineCut = true;
            logWarnFormat(
                "outline item \"%s\" lies deeper than %d levels: it and every item "
                "deeper are placed at that depth",
                logExcerpt(item->title).c_str(), MAX_OUTLINE_LEVELS);
        }
    } else {
        root->addOutline(item);
    }
    root->outlineItems.set(node, item);
}
