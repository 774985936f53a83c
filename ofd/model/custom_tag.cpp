/*
 * Gives tag records their ownership and nesting through the linked-tree helpers, capped at
 * MAX_TAG_LEVELS, and keeps the tally of distinct tag names.
 */
#include "ofd/model/custom_tag.h"

#include <utility>

#include "ofd/model/linked_tree.h"

CustomTagNode::CustomTagNode(std::string name) : name(std::move(name)) {}

CustomTagNode::~CustomTagNode() {
    deleteNestedAndFollowing(*this);
}

bool CustomTagNode::appendChild(CustomTagNode* child) {
    return child == nullptr || appendNested(this, child, MAX_TAG_LEVELS);
}

uint64_t CustomTagNode::packRef(int objectId, int pageId) {
    // Going through uint32_t keeps a negative ID from sign-extending into the other half.
    return (static_cast<uint64_t>(static_cast<uint32_t>(objectId)) << 32) |
           static_cast<uint32_t>(pageId);
}

bool TagNameTally::admit(const std::string& name) {
    if (names.count(name) != 0) return true;
    // Subtracting rather than adding cannot overflow, since bytes never exceeds the bound.
    if (name.size() > MAX_TAG_NAME_TOTAL_BYTES - bytes) return false;
    names.insert(name);
    bytes += name.size();
    return true;
}
