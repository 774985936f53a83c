#include "ofd/model/outline.h"

#include <utility>

#include "ofd/model/linked_tree.h"
#include "ofd/xml/xml_helpers.h"

OutlineObject::~OutlineObject() {
    deleteNestedAndFollowing(*this);
}

bool appendOutlineChild(OutlineObject* parent, OutlineObject* child) {
    if (parent == nullptr || child == nullptr) return true;
    return appendNested(parent, child, MAX_OUTLINE_LEVELS);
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
