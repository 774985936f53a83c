#include "ofd/model/custom_tag.h"

#include <utility>

CustomTagNode::CustomTagNode(std::string name) : name(std::move(name)) {}

CustomTagNode::~CustomTagNode() {
    // Every record below and after this one is detached before it is
    // deleted, so each destructor call finds nothing left to follow.
    std::vector<CustomTagNode*> pending;
    if (firstChild != nullptr) pending.push_back(firstChild);
    if (nextSibling != nullptr) pending.push_back(nextSibling);
    while (!pending.empty()) {
        CustomTagNode* node = pending.back();
        pending.pop_back();
        if (node->firstChild != nullptr) pending.push_back(node->firstChild);
        if (node->nextSibling != nullptr) pending.push_back(node->nextSibling);
        node->firstChild = nullptr;
        node->nextSibling = nullptr;
        delete node;
    }
}

bool CustomTagNode::appendChild(CustomTagNode* child) {
    if (child == nullptr) return true;
    if (level >= MAX_TAG_LEVELS && parent != nullptr) {
        parent->appendChild(child);
        return false;
    }
    child->parent = this;
    child->level = level + 1;
    if (lastChild == nullptr) {
        firstChild = child;
    } else {
        lastChild->nextSibling = child;
    }
    lastChild = child;
    return true;
}

uint64_t CustomTagNode::packRef(int objectId, int pageId) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(objectId)) << 32) |
           static_cast<uint32_t>(pageId);
}

bool TagNameTally::admit(const std::string& name) {
    if (names.count(name) != 0) return true;
    if (name.size() > MAX_TAG_NAME_TOTAL_BYTES - bytes) return false;
    names.insert(name);
    bytes += name.size();
    return true;
}
