// What the render walk made for elements of the node tree, found by element:
// the scroll block an element opened, the outline item it became, the tag
// record its text is referenced in. The node tree is freed before the
// package is written, so the records are held by element only while the walk
// runs: OFDRoot::endRenderWalk forgets them all.
#pragma once

#include <unordered_map>

struct DOMNode;

// Records of one kind (not owned), by element.
template <typename Record>
class ElementRecords {
  public:
    // Makes the record the element's own, replacing any earlier one.
    void set(const DOMNode* element, Record* record);
    // The element's own record; null when it has none.
    Record* of(const DOMNode* element) const;
    // The record of the node or of its nearest ancestor that has one; null
    // when none has. A walk without records of the kind looks nothing up.
    Record* nearest(const DOMNode* node) const {
        return records.empty() || node == nullptr ? nullptr : nearestRecorded(node);
    }
    bool empty() const { return records.empty(); }
    void clear();

  private:
    Record* nearestRecorded(const DOMNode* node) const;

    std::unordered_map<const DOMNode*, Record*> records;
    // The answer for the parent of the node asked about last: the walk asks
    // for siblings in turn, so their ancestors are looked up once, however
    // deep they lie. Forgotten whenever a record is set.
    mutable const DOMNode* lastParent = nullptr;
    mutable Record* lastFound = nullptr;
};
