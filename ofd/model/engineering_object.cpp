/*
 * Writes engineering objects into their page's part, maps type texts to written names, and prunes
 * objects whose files were not fetched. Pruning runs in order: missing source records go first,
 * then objects lacking a kept source or a model thumbnail among the kept media, then the named
 * destinations that lead to pruned objects.
 */
#include "ofd/model/engineering_object.h"

#include <unordered_set>

#include "base/logger.h"
#include "ofd/model/document.h"
#include "ofd/xml/xml_helpers.h"

namespace {

// Both tables are indexed by the EngineeringType value, so their order must match the enum, 0 to
// 3.
const char* const TYPE_TEXTS[] = {"model", "handwrite", "camera", "textbox"};
const char* const TYPE_NAMES[] = {"Model", "Handwrite", "Camera", "TextBox"};

}  // namespace

EngineeringObject::EngineeringObject(const DOMNode* node) : BaseObject(node) {}

EngineeringObject::~EngineeringObject() = default;

int EngineeringObject::write(XmlElement parent, const Page* page) {
    const XmlElement element = createChild(parent, "EngineeringObject", "");
    if (element == nullptr) return 0;
    writeAttributes(element, page);
    addProperty(element, "ResourceID", std::to_string(resourceId));
    addProperty(element, "Type", engineeringTypeName(type));
    writeChildren(element, page, false);
    if (type == ENGINEERING_MODEL) {
        // The thumbnail fills the object's box in the object's own space.
        ImageObject thumbnail(nullptr);
        // The box starts at the object's own origin with its size, so the thumbnail covers it
        // exactly.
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

int engineeringTypeOf(const std::string& text) {
    // Relies on the types running without gaps from 0 to 3, so each type is also its table index.
    for (int type = ENGINEERING_MODEL; type <= ENGINEERING_TEXTBOX; ++type) {
        if (text == TYPE_TEXTS[type]) return type;
    }
    return -1;
}

const char* engineeringTypeName(int type) {
    // An out-of-range type, such as -1 from engineeringTypeOf, gives an empty name instead of
    // reading past the table.
    return type >= ENGINEERING_MODEL && type <= ENGINEERING_TEXTBOX ? TYPE_NAMES[type] : "";
}

void dropUnfetchedEngineeringObjects(Document& document,
                                     const std::set<std::string>& missingEntries) {
    // Sources are erased first, so the ID set built next holds only fetched files.
    std::erase_if(document.engineeringResources, [&missingEntries](const auto& source) {
        return missingEntries.count("Doc_0/Res/" + source->mediaFile) != 0;
    });
    std::unordered_set<int> sources;
    for (const auto& source : document.engineeringResources) sources.insert(source->id);
    std::unordered_set<int> images;
    for (const auto& media : document.multiMedias) images.insert(media->id);
    std::unordered_set<int> dropped;
    std::erase_if(document.engineeringObjects, [&](const auto& object) {
        // A model whose source is kept but whose thumbnail media was dropped is left out; other
        // types need only their source.
        const bool fetched =
            sources.count(object->resourceId) != 0 &&
            (object->type != ENGINEERING_MODEL || images.count(object->thumbResourceId) != 0);
        if (fetched) return false;
        logWarnFormat("engineering object %d (%s) is left out: its file could not be fetched",
                      object->id, engineeringTypeName(object->type));
        dropped.insert(object->id);
        return true;
    });
    // With nothing dropped, no destination can lead to a removed object.
    if (dropped.empty()) return;
    std::erase_if(document.namedDestinations, [&dropped](const auto& entry) {
        return entry.second.kind == ACTION_ENGINEERING && dropped.count(entry.second.id) != 0;
    });
}
