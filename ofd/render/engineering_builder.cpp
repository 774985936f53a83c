// Engineering objects: object elements listed with their page parts.
#include <memory>
#include <string>

#include "base/logger.h"
#include "layout/dom.h"
#include "ofd/model/engineering_object.h"
#include "ofd/model/ofd_root.h"
#include "ofd/render/builders.h"

namespace {

// "src", "type" and "thumb" come from the element or its nearest ancestor
// that has them; "" when none has.
std::string inherited(const DOMNode* node, const char* name) {
    const char* value = findAttribute(node, name, true);
    return value != nullptr ? value : "";
}

}  // namespace

int buildEngineeringObject(DOMNode* node, OFDRoot* root, const PlacementInfo& own) {
    if (node == nullptr || root == nullptr || root->document == nullptr) return 0;
    Document& document = *root->document;
    const std::string src = inherited(node, "src");
    if (src.empty()) {
        logMessage(LOG_ERROR, "engineering object src is null!");
        return 0;
    }
    const std::string typeText = inherited(node, "type");
    if (typeText.empty()) {
        logMessage(LOG_ERROR, "engineering object type is null!");
        return 0;
    }
    const int type = engineeringTypeOf(typeText);
    if (type < 0) {
        logErrorFormat("engineering type %s not supported!", typeText.c_str());
        return 0;
    }
    std::string thumb;
    if (type == ENGINEERING_MODEL) {
        thumb = inherited(node, "thumb");
        if (thumb.empty()) {
            logMessage(LOG_ERROR, "engineering object thumb is null!");
            return 0;
        }
    }

    auto object = std::make_unique<EngineeringObject>(node);
    // The element's own placed box: its page and page-relative position.
    object->boundary = own.box;
    object->pageIndex = own.pageIndex;
    object->pageId = own.pageId;
    object->type = type;
    if (type == ENGINEERING_MODEL)
        object->thumbResourceId = root->getOrAddMedia(thumb, "png", "Image");
    object->resourceId = root->getOrAddEngineeringSource(src);
    object->document = &document;
    object->id = document.maxUnitId;
    object->imageId = document.maxUnitId + 1;
    document.maxUnitId += 2;

    if (const char* id = findAttribute(node, "id", false)) {
        // A link to the object goes to its page and position.
        ActionTarget target = destinationAt(ACTION_ENGINEERING, own);
        target.id = object->id;
        document.namedDestinations.emplace(std::string("#") + id, target);
    }
    document.engineeringObjects.push_back(std::move(object));
    return 0;
}
