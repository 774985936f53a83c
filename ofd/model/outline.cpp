#include "ofd/model/outline.h"

#include <utility>

#include "ofd/xml/xml_helpers.h"

OutlineObject::~OutlineObject() {
    // Each item is unlinked before it is deleted, so no destructor below
    // this one has anything left to free.
    std::vector<OutlineObject*> pending;
    if (firstChild != nullptr) pending.push_back(firstChild);
    if (nextSibling != nullptr) pending.push_back(nextSibling);
    while (!pending.empty()) {
        OutlineObject* item = pending.back();
        pending.pop_back();
        if (item->firstChild != nullptr) pending.push_back(item->firstChild);
        if (item->nextSibling != nullptr) pending.push_back(item->nextSibling);
        item->firstChild = nullptr;
        item->nextSibling = nullptr;
        delete item;
    }
}

bool appendOutlineChild(OutlineObject* parent, OutlineObject* child) {
    if (parent == nullptr || child == nullptr) return true;
    const bool asked = parent->level < MAX_OUTLINE_LEVELS || parent->parent == nullptr;
    if (!asked) parent = parent->parent;
    child->parent = parent;
    child->level = parent->level + 1;
    if (parent->firstChild == nullptr) {
        parent->firstChild = child;
    } else {
        parent->lastChild->nextSibling = child;
    }
    parent->lastChild = child;
    return asked;
}

namespace {

XmlElement writeItem(XmlElement parent, const OutlineObject& item) {
    const XmlElement element = createChild(parent, "OutlineElem", "");
    if (element == nullptr) return nullptr;
    addRequiredProperty(element, "Title", item.title);
    if (item.pageId == 0) return element;
    const XmlElement actions = createChild(element, "Actions", "");
    const XmlElement action = actions != nullptr ? createChild(actions, "Action", "") : nullptr;
    if (action == nullptr) return element;
    addProperty(action, "Event", "CLICK");
    const XmlElement gotoNode = createChild(action, "Goto", "");
    const XmlElement dest = gotoNode != nullptr ? createChild(gotoNode, "Dest", "") : nullptr;
    if (dest == nullptr) return element;
    addProperty(dest, "Type", "XYZ");
    addProperty(dest, "Left", [&item](std::string& out) { appendNumber(out, item.left); });
    addProperty(dest, "Top", [&item](std::string& out) { appendNumber(out, item.top); });
    addProperty(dest, "PageID", std::to_string(item.pageId));
    return element;
}

}  // namespace

void generateOutlineXML(XmlElement parent,
                        const std::vector<std::unique_ptr<OutlineObject>>& items) {
    if (parent == nullptr) return;
    // Depth first in document order: the next item to write, with the
    // element it goes under. Siblings are followed in a loop; only the
    // levels of nesting wait on the stack.
    std::vector<std::pair<const OutlineObject*, XmlElement>> pending;
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        pending.emplace_back(it->get(), parent);
    while (!pending.empty()) {
        auto [item, under] = pending.back();
        pending.pop_back();
        for (; item != nullptr; item = item->nextSibling) {
            const XmlElement element = writeItem(under, *item);
            if (item->firstChild == nullptr) continue;
            if (element == nullptr) continue;  // logged by createChild; its items go with it
            // The nested items come before the following siblings.
            if (item->nextSibling != nullptr) pending.emplace_back(item->nextSibling, under);
            pending.emplace_back(item->firstChild, element);
            break;
        }
    }
}
