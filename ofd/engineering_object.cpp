/*
 * Writes an engineering object as an EngineeringObject element carrying its resource and type,
 * with a thumbnail image for models. It also maps type texts to type values and type values to
 * names through two tables indexed by the type value.
 */
#include "ofd/engineering_object.h"

#include "ofd/xml_helpers.h"

namespace {

const char* const TYPE_TEXTS[] = {"model", "handwrite", "camera", "textbox"};
const char* const TYPE_NAMES[] = {"Model", "Handwrite", "Camera", "TextBox"};

}  // namespace

EngineeringObject::EngineeringObject(const DOMNode* node) : BaseObject(node) {}

EngineeringObject::~EngineeringObject() = default;

int EngineeringObject::write(xmlNode* parent, const Page* page) {
    xmlNode* element = createChild(parent, "EngineeringObject", "");
    if (element == nullptr) return 0;
    BaseObject::write(element, page);
    addProperty(element, "ResourceID", std::to_string(resourceId));
    addProperty(element, "Type", engineeringTypeName(type));
    // Only models get a thumbnail: a temporary image object whose box starts at 0, 0 and whose
    // scaling matrix stretches it to the object's width and height.
    if (type == ENGINEERING_MODEL) {
        // The thumbnail fills the object's box in the object's own space.
        ImageObject thumbnail(nullptr);
        thumbnail.boundary = Box{0, 0, boundary.width, boundary.height};
        thumbnail.setScaleCTM(boundary.width, boundary.height);
        thumbnail.id = imageId;
        thumbnail.resourceId = thumbResourceId;
        thumbnail.write(element, nullptr);
    }
    return 0;
}

std::string EngineeringObject::fileLoc() const {
    return "Page_" + std::to_string(pageIndex) + "/EngineeringObject.xml";
}

// Matching is exact and case-sensitive; any other text gives -1.
int engineeringTypeOf(const std::string& text) {
    for (int type = ENGINEERING_MODEL; type <= ENGINEERING_TEXTBOX; ++type) {
        if (text == TYPE_TEXTS[type]) return type;
    }
    return -1;
}

const char* engineeringTypeName(int type) {
    return type >= ENGINEERING_MODEL && type <= ENGINEERING_TEXTBOX ? TYPE_NAMES[type] : "";
}
