// The custom-tag parts: the index "Doc_0/Tags/CustomTags.xml" and the tag
// document "Doc_0/Tags/Tag_Doc.xml".
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/logger.h"
#include "ofd/model/custom_tag.h"
#include "ofd/parts/package_writer.h"
#include "ofd/xml/xml_helpers.h"

namespace {

// The page each object is written on with its own ID, for references whose
// page was not known when they were made: objects in scroll blocks (their
// block's page) and header and footer content (the first page that shows it,
// where it keeps its own ID; its copies on later pages have other IDs).
class WrittenPages {
  public:
    explicit WrittenPages(const Document& document) {
        for (const auto& [index, page] : document.pages) {
            for (const auto& [order, object] : page->objects) add(object.get(), page->id);
        }
        for (const auto& [order, object] : document.documentObjects) {
            for (const auto& [index, page] : document.pages) {
                if (document.isHiddenOn(object.get(), page.get())) continue;
                add(object.get(), page->id);
                break;
            }
        }
    }

    // 0 when the object is written on no page.
    int pageOf(int objectId) const {
        const auto found = pageOfObject.find(objectId);
        return found != pageOfObject.end() ? found->second : 0;
    }

  private:
    void add(const BaseObject* object, int pageId) {
        std::vector<const BaseObject*> pending{object};
        while (!pending.empty()) {
            const BaseObject* next = pending.back();
            pending.pop_back();
            pageOfObject.emplace(next->id, pageId);
            if (const auto* block = dynamic_cast<const ScrollObject*>(next)) {
                for (const auto& [order, child] : block->children) pending.push_back(child.get());
            }
        }
    }

    std::unordered_map<int, int> pageOfObject;
};

class TagWriter {
  public:
    explicit TagWriter(const Document& document) : document(document) {}

    // The references of a record as its element's first children.
    void writeRefs(XmlElement element, const CustomTagNode& record) {
        for (uint64_t ref : record.refs) {
            const int objectId = CustomTagNode::refObjectId(ref);
            int pageId = CustomTagNode::refPageId(ref);
            if (pageId == 0) pageId = written().pageOf(objectId);
            if (pageId == 0) continue;  // the object is on no page
            if (element == nullptr) continue;
            const XmlElement node =
                element.writer->child(element, "ofd", "ObjectRef", std::to_string(objectId));
            if (node == nullptr) continue;
            addProperty(node, "PageRef", std::to_string(pageId));
        }
    }

    // The root record's references, then its nested records in document
    // order, each with its references before its own nested records. The
    // walk keeps its place in each level on a stack of its own (trees of any
    // depth and width), and visits every record once.
    void writeTree(XmlElement rootElement, const CustomTagNode& rootRecord) {
        writeRefs(rootElement, rootRecord);
        struct Level {
            const CustomTagNode* next;
            XmlElement parent;
        };
        std::vector<Level> levels;
        if (rootRecord.firstChild != nullptr)
            levels.push_back({rootRecord.firstChild, rootElement});
        while (!levels.empty()) {
            Level& level = levels.back();
            if (level.next == nullptr) {
                levels.pop_back();
                continue;
            }
            const CustomTagNode* record = level.next;
            level.next = record->nextSibling;
            // In the parent's namespace: the tags' own.
            const XmlElement element = createChild(level.parent, record->name, "");
            if (element == nullptr) continue;
            writeRefs(element, *record);
            if (record->firstChild != nullptr) levels.push_back({record->firstChild, element});
        }
    }

  private:
    const WrittenPages& written() {
        if (pages == nullptr) pages = std::make_unique<WrittenPages>(document);
        return *pages;
    }

    const Document& document;
    std::unique_ptr<WrittenPages> pages;  // made at the first reference that needs it
};

}  // namespace

int PackageWriter::writeCustomTags(zip_t* archive) {
    if (root == nullptr || root->document == nullptr) return 1;
    const Document& document = *root->document;
    const CustomTagNode* tags = document.customTags.get();
    int failures =
        writePart(archive, "CustomTags", "Doc_0/Tags/CustomTags.xml", [tags](XmlElement rootNode) {
            if (tags == nullptr) return;
            const XmlElement entry = createChild(rootNode, "CustomTag", "");
            addProperty(entry, "NameSpace", CUSTOM_TAG_NAMESPACE);
            createChild(entry, "FileLoc", "Tag_Doc.xml");
        });
    if (tags == nullptr) return failures;

    // The tag document: its elements are in the tags' namespace (prefix
    // "od"); only the references are OFD elements.
    XmlWriter writer("od", tags->name, {{"ofd", OFD_NAMESPACE}, {"od", CUSTOM_TAG_NAMESPACE}});
    TagWriter(document).writeTree(writer.root(), *tags);
    std::string text;
    if (!writer.finish(text)) {
        logErrorFormat("serialising %s failed", "Doc_0/Tags/Tag_Doc.xml");
        return failures + 1;
    }
    failures += savePart(archive, std::move(text), "Doc_0/Tags/Tag_Doc.xml");
    return failures;
}
