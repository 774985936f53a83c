/*
 * Keeps each element's record in a map plus a one-entry cache for ancestor lookups; set and clear
 * forget the cache, so an answer found before a change is never reused after it.
 */
#include "ofd/model/element_records.h"

#include "layout/dom.h"
#include "ofd/model/custom_tag.h"
#include "ofd/model/objects.h"
#include "ofd/model/outline.h"

template <typename Record>
void ElementRecords<Record>::set(const DOMNode* element, Record* record) {
    records[element] = record;
    lastParent = nullptr;
    lastFound = nullptr;
}

template <typename Record>
Record* ElementRecords<Record>::of(const DOMNode* element) const {
    const auto found = records.find(element);
    return found != records.end() ? found->second : nullptr;
}

template <typename Record>
Record* ElementRecords<Record>::nearestRecorded(const DOMNode* node) const {
    if (Record* own = of(node)) return own;
    const DOMNode* parent = node->parent;
    Record* found = nullptr;
    for (const DOMNode* up = parent; up != nullptr; up = up->parent) {
        // The nearest record at or above the last parent asked about holds for this chain too, so
        // a sibling of the last node asked about stops here at once.
        if (up == lastParent) {
            found = lastFound;
            break;
        }
        if ((found = of(up)) != nullptr) break;
    }
    lastParent = parent;
    lastFound = found;
    return found;
}

template <typename Record>
void ElementRecords<Record>::clear() {
    records.clear();
    lastParent = nullptr;
    lastFound = nullptr;
}

// Code is made for these three record kinds only; using ElementRecords with any other kind leaves
// its methods undefined at link time.
template class ElementRecords<ScrollObject>;
template class ElementRecords<OutlineObject>;
template class ElementRecords<CustomTagNode>;
