// Custom tags: tagged elements and the text objects they hold.
#include "app/logger.h"
#include "layout/dom.h"
#include "ofd/builders.h"
#include "ofd/custom_tag.h"
#include "ofd/ofd_root.h"
#include "ofd/xml_helpers.h"

namespace {

// The record an element's text is referenced in. Elements are visited before
// their content, so every rendered element already holds its own record or
// its nearest tagged ancestor's: finding it costs nothing in deep documents.
CustomTagNode* recordFor(const DOMNode* node) {
    if (node->customTag != nullptr) return node->customTag;
    return node->parent != nullptr ? node->parent->customTag : nullptr;
}

// The element's own record, made when it has a valid "tag".
void makeRecord(DOMNode* node, OFDRoot* root) {
    CustomTagNode* enclosing = node->parent != nullptr ? node->parent->customTag : nullptr;
    node->customTag = enclosing;  // untagged elements pass the enclosing record on
    const char* tag = findAttribute(node, "tag", false);
    if (tag == nullptr) return;
    if (!isValidXmlName(tag)) {
        // Its content belongs to the enclosing record.
        logWarnFormat("tag '%s' is not a valid XML name; no tag record is made for it", tag);
        return;
    }
    auto* record = new CustomTagNode(tag);
    node->customTag = record;
    Document& document = *root->document;
    if (enclosing != nullptr) {
        enclosing->appendChild(record);
    } else if (document.customTags == nullptr) {
        root->setCustomTags(record);
    } else {
        // The tag document has one root: a second top-level tree goes under it.
        logWarnFormat(
            "tag '%s' lies outside the tagged element '%s'; its records are filed under it", tag,
            document.customTags->name.c_str());
        document.customTags->appendChild(record);
    }
}

}  // namespace

void applyCustomTag(DOMNode* node, OFDRoot* root, const PlacementInfo& own, int objectId) {
    if (node == nullptr || root == nullptr || root->document == nullptr) return;
    if (objectId == 0) {
        makeRecord(node, root);
        return;
    }
    CustomTagNode* record = recordFor(node);
    if (record == nullptr) return;
    // Header and footer content is written on many pages: its page is found
    // when the tags are written, like that of objects inside scroll blocks
    // (whose callers pass a page ID of 0).
    const int pageId = own.documentWide ? 0 : own.pageId;
    record->refs.push_back(CustomTagNode::packRef(objectId, pageId));
}
