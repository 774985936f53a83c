// Trees of records linked through members of their own: each record owns the
// first record nested in it (firstChild) and the one after it at its level
// (nextSibling), and knows its last nested record (lastChild), the record it
// is nested in (parent) and its depth (level). Outline items and tag records
// are such trees. Data-driven documents make tens of thousands of records, so
// a tree is appended to in constant time and freed without recursion.
#pragma once

#include <vector>

// Deletes every record nested in node and every record after it at its
// level (node itself stays), without recursion, in time linear in their
// number: each is unlinked before it is deleted, so its destructor finds
// nothing left to follow. For a record's destructor.
template <typename Record>
void deleteNestedAndFollowing(Record& node) {
    std::vector<Record*> pending;
    if (node.firstChild != nullptr) pending.push_back(node.firstChild);
    if (node.nextSibling != nullptr) pending.push_back(node.nextSibling);
    while (!pending.empty()) {
        Record* record = pending.back();
        pending.pop_back();
        if (record->firstChild != nullptr) pending.push_back(record->firstChild);
        if (record->nextSibling != nullptr) pending.push_back(record->nextSibling);
        record->firstChild = nullptr;
        record->nextSibling = nullptr;
        delete record;
    }
}

// Makes child the last record nested in parent, which takes it. Under a
// record at maxLevel it goes after that record instead, as the last record
// nested in that record's parent, so that no record lies deeper: false then.
template <typename Record>
bool appendNested(Record* parent, Record* child, int maxLevel) {
    const bool asked = parent->level < maxLevel || parent->parent == nullptr;
    if (!asked) parent = parent->parent;
    child->parent = parent;
    child->level = parent->level + 1;
    if (parent->lastChild == nullptr) {
        parent->firstChild = child;
    } else {
        parent->lastChild->nextSibling = child;
    }
    parent->lastChild = child;
    return asked;
}
