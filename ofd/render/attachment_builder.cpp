// Attachments: embed elements add files to the document.
#include <memory>
#include <string>

#include "base/logger.h"
#include "layout/dom.h"
#include "ofd/fetch/loader.h"
#include "ofd/model/attachment.h"
#include "ofd/model/ofd_root.h"
#include "ofd/render/builders.h"
#include "ofd/render/log_excerpt.h"

namespace {

// Returns the attribute's value, or an empty string when the attribute is absent, so callers treat
// a missing attribute and an empty one the same way.
std::string attributeText(const DOMNode* node, const char* name) {
    const char* value = findAttribute(node, name, false);
    return value != nullptr ? value : "";
}

// The element's "id" leads to the attachment; the first destination of a name stays.
void addDestination(const DOMNode* node, OFDRoot* root, int attachmentId) {
    const char* id = findAttribute(node, "id", false);
    // Without an "id" nothing can link to the element; the attachment itself is still added by the
    // caller.
    if (id == nullptr) return;
    ActionTarget target;
    target.kind = ACTION_GOTOA;
    target.id = attachmentId;
    // emplace leaves an existing key untouched, so a later element with the same id does not take
    // the name over.
    root->document->namedDestinations.emplace(std::string("#") + id, target);
}

}  // namespace

void buildAttachment(DOMNode* node, OFDRoot* root) {
    if (node == nullptr || root == nullptr || root->document == nullptr) return;
    const char* src = findAttribute(node, "src", false);
    // An empty src is refused the same way as a missing one: nothing is added and no ID is used
    // up.
    if (src == nullptr || *src == 0) {
        logMessage(LOG_ERROR, "embed src is null!");
        return;
    }
    const std::string source = src;
    // A source registered earlier either belongs to an attachment or was taken by another kind of
    // element; either way no second attachment is made.
    if (const UsedNames::Use* used = root->usedNames.find(source)) {
        if (used->kind == SOURCE_OF_ATTACHMENT) {
            // One file per source; links to this element open the first one.
            logWarnFormat("embed src '%s' is already attached; this element leads to attachment %d",
                          describeSource(source).c_str(), used->id);
            // The element links to the existing attachment's ID, so it takes no new unit ID.
            addDestination(node, root, used->id);
        } else {
            logWarnFormat(
                "embed src '%s' is already used by an audio or video element; not attached",
                describeSource(source).c_str());
        }
        return;
    }

    auto attachment = std::make_unique<Attachment>();
    // IDs come from the document-wide counter: with maxUnitId at 7 the attachment gets 7 and the
    // counter moves to 8.
    attachment->id = root->document->maxUnitId++;
    attachment->source = source;
    attachment->format = attributeText(node, "format");
    attachment->usage = attributeText(node, "usage");
    // The file location is built from the ID and format, so both must be set before this step.
    attachment->fileLoc = attachmentFileLoc(attachment->id, attachment->format);
    attachment->name = attributeText(node, "name");
    // Name is required and readers show it: a name the package cannot hold
    // gives way to the file's.
    if (!attachment->name.empty() && !isWritableAttributeValue(attachment->name)) {
        logMessage(LOG_WARN, "embed name '" + logExcerpt(attachment->name) +
                                 "' cannot be written in the package; the attachment is named "
                                 "after its file");
        attachment->name.clear();
    }
    // Names are tried in order: the attribute, then a name taken from the source, then the package
    // file location.
    if (attachment->name.empty()) attachment->name = attachmentNameFromSource(source);
    if (!isWritableAttributeValue(attachment->name)) attachment->name = attachment->fileLoc;
    const std::string size = attributeText(node, "size");
    // A size is kept only when it passes the check; an absent size is skipped without a warning.
    if (isAttachmentSize(size)) {
        attachment->size = size;
    } else if (!size.empty()) {
        logWarnFormat("embed size '%s' is not a number of at least 0; left out", size.c_str());
    }
    // The ID is copied first because release() empties the pointer, and the pointer cannot be read
    // once ownership has passed to the root.
    const int id = attachment->id;
    // Registering the source sends later embeds of the same source down the already-attached
    // branch above.
    root->usedNames.registerUniqueName(source, {SOURCE_OF_ATTACHMENT, id});
    root->addAttachment(attachment.release());
    addDestination(node, root, id);
}
