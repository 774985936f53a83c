// The engineering-object parts: one part per page that holds engineering
// objects ("Doc_0/Engg/Page_<index>/EngineeringObject.xml"), their index
// ("Doc_0/Engg/EngineeringObjects.xml"), and the extensions part
// ("Doc_0/Extensions.xml") through which Document.xml reaches the page parts.
#include <unordered_map>
#include <utility>
#include <vector>

#include "ofd/model/engineering_object.h"
#include "ofd/parts/package_writer.h"
#include "ofd/xml/xml_helpers.h"

namespace {

struct PageGroup {
    int pageId = 0;
    std::string fileLoc;
    std::vector<EngineeringObject*> objects;
    bool stored = false;
};

// The objects grouped by page, the groups in the order their pages first
// occur, the objects of a group in list order.
std::vector<PageGroup> groupByPage(const Document& document) {
    std::vector<PageGroup> groups;
    std::unordered_map<int, size_t> groupOfPage;
    for (const auto& object : document.engineeringObjects) {
        const auto [found, added] = groupOfPage.emplace(object->pageIndex, groups.size());
        if (added) groups.push_back({object->pageId, object->fileLoc(), {}, false});
        groups[found->second].objects.push_back(object.get());
    }
    return groups;
}

}  // namespace

int PackageWriter::writeEngineeringObjects(zip_t* archive) {
    if (root == nullptr || root->document == nullptr) return 1;
    const Document& document = *root->document;
    std::vector<PageGroup> groups = groupByPage(document);
    int failures = 0;
    for (PageGroup& group : groups) {
        const int result = writePart(archive, "EngineeringObjects", "Doc_0/Engg/" + group.fileLoc,
                                     [&group](XmlElement rootNode) {
                                         for (EngineeringObject* object : group.objects) {
                                             object->write(rootNode, nullptr);
                                         }
                                     });
        group.stored = result == 0;
        failures += result;
    }
    // Only the page parts that were stored are named (a failure above already
    // fails the package; the parts never name a missing entry).
    failures += writePart(archive, "EngineeringObjects", "Doc_0/Engg/EngineeringObjects.xml",
                          [&groups, &document](XmlElement rootNode) {
                              for (const PageGroup& group : groups) {
                                  if (!group.stored) continue;
                                  const XmlElement page = createChild(rootNode, "Page", "");
                                  addProperty(page, "PageID", std::to_string(group.pageId));
                                  addProperty(page, "FileLoc", group.fileLoc);
                              }
                              // The source files, relative to this part's folder.
                              for (const auto& source : document.engineeringResources) {
                                  const XmlElement resource = createChild(rootNode, "Resource", "");
                                  addProperty(resource, "ID", std::to_string(source->id));
                                  addProperty(resource, "Format", source->format);
                                  addProperty(resource, "FileLoc", "../Res/" + source->mediaFile);
                              }
                          });
    failures +=
        writePart(archive, "Extensions", "Doc_0/Extensions.xml", [&groups](XmlElement rootNode) {
            for (const PageGroup& group : groups) {
                if (!group.stored) continue;
                const XmlElement extension = createChild(rootNode, "Extension", "");
                addProperty(extension, "AppName", "Paginor");
                addProperty(extension, "RefId", std::to_string(group.pageId));
                createChild(extension, "ExtendData", "Engg/" + group.fileLoc);
            }
        });
    return failures;
}
