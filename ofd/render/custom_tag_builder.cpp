// Custom tags: tagged elements and the text objects they hold.
#include <string>

#include "base/logger.h"
#include "layout/dom.h"
#include "ofd/model/custom_tag.h"
#include "ofd/model/ofd_root.h"
#include "ofd/render/builders.h"
#include "ofd/render/log_excerpt.h"
#include "ofd/xml/xml_helpers.h"
#include "ofd/xml/xml_writer.h"

namespace {

// The element's own record, made when it has a valid "tag". Elements are
// visited before their content, so the records of its ancestors are made.
void makeRecord(DOMNode* node, OFDRoot* root) {
    const char* tag = findAttribute(node, "tag", false);
    if (tag == nullptr) return;
    // Without a record, its content belongs to the enclosing record.
    const std::string name = tag;
    if (name.size() > MAX_XML_NAME_BYTES) {
        logWarnFormat(
            "tag '%s' is %zu bytes long, more than the %zu bytes a reader takes in a "
            "name; no tag record is made for it",
            logExcerpt(name).c_str(), name.size(), MAX_XML_NAME_BYTES);
        return;
    }
    if (!isValidXmlName(name)) {
        logWarnFormat("tag '%s' is not a valid XML name; no tag record is made for it", tag);
        return;
    }
    if (!root->tagNames.admit(name)) {
        if (!root->tagNames.warned) {
            root->tagNames.warned = true;
            logWarnFormat(
                "tag '%s' would take the distinct tag names of the document past %zu "
                "bytes, more than a reader takes; no record is made for it or for any "
                "later new name",
                logExcerpt(name).c_str(), MAX_TAG_NAME_TOTAL_BYTES);
        }
        return;
    }
    auto* record = new CustomTagNode(name);
    CustomTagNode* enclosing = root->tagRecords.nearest(node->parent);
    root->tagRecords.set(node, record);
    Document& document = *root->document;
    if (enclosing != nullptr) {
        if (!enclosing->appendChild(record) && !root->tagsCut) {
            root->tagsCut = true;
            logWarnFormat(
                "tag '%s' lies deeper than %d levels below the root tag: it and every "
                "tag deeper are placed at that depth",
                logExcerpt(name).c_str(), MAX_TAG_LEVELS);
        }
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
    // The element's own record, or its nearest tagged ancestor's.
    CustomTagNode* record = root->tagRecords.nearest(node);
    if (record == nullptr) return;
    // Header and footer content is written on many pages: its page is found
    // when the tags are written, like that of objects inside scroll blocks
    // (whose callers pass a page ID of 0).
    const int pageId = own.documentWide ? 0 : own.pageId;
    record->refs.push_back(CustomTagNode::packRef(objectId, pageId));
}
