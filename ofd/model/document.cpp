#include "ofd/model/document.h"

#include "ofd/model/attachment.h"
#include "ofd/model/custom_tag.h"
#include "ofd/model/engineering_object.h"
#include "ofd/xml/xml_helpers.h"

namespace {

// Erases the image objects that show one of the resources, in scroll blocks too.
void dropImagesOf(std::multimap<int, std::unique_ptr<BaseObject>>& objects,
                  const std::set<int>& resources) {
    for (auto it = objects.begin(); it != objects.end();) {
        if (auto* block = dynamic_cast<ScrollObject*>(it->second.get())) {
            dropImagesOf(block->children, resources);
        }
        const auto* image = dynamic_cast<const ImageObject*>(it->second.get());
        if (image != nullptr && resources.count(image->resourceId) != 0) {
            it = objects.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

Page::Page() = default;

Page::~Page() = default;

int Page::writtenId(const BaseObject* object) const {
    if ((!copiesHeader && !copiesFooter) || document == nullptr) return object->id;
    return document->copyIdOn(*this, object);
}

int Page::writeContent(XmlElement root) {
    const XmlElement area = createChild(root, "Area", "");
    if (area != nullptr) {
        createChild(area, "PhysicalBox", [this](std::string& out) { appendBox(out, physicalBox); });
    }
    const XmlElement content = createChild(root, "Content", "");
    if (content == nullptr) return 0;
    const XmlElement layer = createChild(content, "Layer", "");
    if (layer == nullptr) return 0;
    if (layerId != 0) addProperty(layer, "ID", std::to_string(layerId));
    for (auto& [order, object] : objects) writePageObject(layer, *object, this);
    if (document == nullptr) return 0;
    // Normally done when Document.xml is written (before MaxUnitID); a page
    // written on its own gets its copy IDs here.
    if (!copyIdsAssigned) document->assignCopyIds();
    for (auto& [order, object] : document->documentObjects) {
        if (!document->isHiddenOn(object.get(), this)) writePageObject(layer, *object, this);
    }
    return 0;
}

Document::Document() = default;

Document::~Document() {
    // Pages first, then the objects repeated on them, then the records.
    pages.clear();
    documentObjects.clear();
    fonts.clear();
    multiMedias.clear();
    outlines.clear();
    attachments.clear();
    engineeringObjects.clear();
    engineeringResources.clear();
    customTags.reset();
}

std::unique_ptr<Page> Document::newPage(int index) {
    auto page = std::make_unique<Page>();
    page->document = this;
    page->id = maxUnitId++;
    page->layerId = maxUnitId++;
    page->index = index;
    page->physicalBox = physicalBox;
    page->baseLoc = "Pages/Page_" + std::to_string(pages.size()) + "/Content.xml";
    return page;
}

void Document::dropMissingMedia(const std::set<std::string>& missingEntries) {
    std::set<int> dropped;
    for (auto it = multiMedias.begin(); it != multiMedias.end();) {
        const MultiMedia& media = **it;
        // In-memory media are added by the resource writer, never by a task.
        if (media.data == nullptr && missingEntries.count("Doc_0/Res/" + media.mediaFile) != 0) {
            dropped.insert(media.id);
            it = multiMedias.erase(it);
        } else {
            ++it;
        }
    }
    if (dropped.empty()) return;
    for (auto& [index, page] : pages) dropImagesOf(page->objects, dropped);
    dropImagesOf(documentObjects, dropped);
    for (auto it = namedDestinations.begin(); it != namedDestinations.end();) {
        const ActionTarget& target = it->second;
        const bool plays = target.kind == ACTION_MOVIE || target.kind == ACTION_SOUND;
        if (plays && dropped.count(target.id) != 0) {
            it = namedDestinations.erase(it);
        } else {
            ++it;
        }
    }
}

bool Document::isHiddenOn(const BaseObject* object, const Page* page) const {
    const auto& hidden = object->fromFooter ? footerHiddenPages : headerHiddenPages;
    return hidden.count(page->index) > 0;
}

void Document::assignCopyIds() {
    if (!copySlotsNumbered) numberCopySlots();
    for (auto& [index, page] : pages) {
        if (page->copyIdsAssigned) continue;
        page->copyIdsAssigned = true;
        // Every header (footer) object shares one hide list: all are shown
        // on a page, or none; the first page that shows them writes them
        // with their own IDs, every later one as copies.
        bool copies[2] = {false, false};
        for (int kind = 0; kind < 2; ++kind) {
            if (repeatedTotal[kind] == 0) continue;
            const auto& hidden = kind == 1 ? footerHiddenPages : headerHiddenPages;
            if (hidden.count(page->index) != 0) continue;
            copies[kind] = shownBefore[kind];
            shownBefore[kind] = true;
        }
        page->copiesHeader = copies[0];
        page->copiesFooter = copies[1];
        page->copyIdBase = maxUnitId;
        maxUnitId += (copies[0] ? repeatedTotal[0] : 0) + (copies[1] ? repeatedTotal[1] : 0);
    }
}

void Document::numberCopySlots() {
    copySlotsNumbered = true;
    int counts[3] = {0, 0, 0};  // all, header, footer
    for (const auto& [order, object] : documentObjects) {
        addCopySlots(object.get(), object->fromFooter, counts);
    }
    repeatedTotal[0] = counts[1];
    repeatedTotal[1] = counts[2];
}

void Document::addCopySlots(const BaseObject* object, bool footer, int counts[3]) {
    CopySlot& slot = copySlots[object];
    slot.all = counts[0]++;
    slot.ofKind = counts[footer ? 2 : 1]++;
    slot.footer = footer;
    if (const auto* block = dynamic_cast<const ScrollObject*>(object)) {
        for (const auto& [order, child] : block->children)
            addCopySlots(child.get(), footer, counts);
    }
}

int Document::copyIdOn(const Page& page, const BaseObject* object) const {
    const auto found = copySlots.find(object);
    if (found == copySlots.end()) return object->id;
    const CopySlot& slot = found->second;
    if (!(slot.footer ? page.copiesFooter : page.copiesHeader)) return object->id;
    // The copies of both kinds are numbered together, in draw order.
    const bool both = page.copiesHeader && page.copiesFooter;
    return page.copyIdBase + (both ? slot.all : slot.ofKind);
}

void Document::countObject(const BaseObject& object) {
    if (object.repeated) {
        ++repeatedObjects[object.fromFooter ? 1 : 0];
    } else {
        ++filedObjects;
    }
}

uint64_t Document::writtenObjectCount() {
    // Pages missing below the last index are written blank, with the
    // header and footer on them.
    const int pageCount = pages.empty() ? 0 : pages.rbegin()->first + 1;
    for (; countedPages < pageCount; ++countedPages) {
        if (headerHiddenPages.count(countedPages) != 0) ++hiddenCounted[0];
        if (footerHiddenPages.count(countedPages) != 0) ++hiddenCounted[1];
    }
    const auto pagesShowing = [pageCount, this](int kind) {
        return static_cast<uint64_t>(pageCount) - hiddenCounted[kind];
    };
    return filedObjects + repeatedObjects[0] * pagesShowing(0) +
           repeatedObjects[1] * pagesShowing(1);
}

void Document::hideRepeatedOn(bool footer, int pageIndex) {
    auto& hidden = footer ? footerHiddenPages : headerHiddenPages;
    if (hidden.insert(pageIndex).second && pageIndex >= 0 && pageIndex < countedPages) {
        ++hiddenCounted[footer ? 1 : 0];
    }
}

int Document::write(XmlElement root) {
    // The schema wants at least one page: a document without content gets
    // one blank page, which the page writer then writes like any other.
    if (pages.empty()) pages.emplace(0, newPage(0));
    assignCopyIds();
    const XmlElement common = createChild(root, "CommonData", "");
    if (common != nullptr) {
        createChild(common, "MaxUnitID", std::to_string(maxUnitId));
        const XmlElement area = createChild(common, "PageArea", "");
        if (area != nullptr) {
            createChild(area, "PhysicalBox",
                        [this](std::string& out) { appendBox(out, physicalBox); });
        }
        // The schema puts PublicRes before DocumentRes.
        if (!fonts.empty()) createChild(common, "PublicRes", "PublicRes.xml");
        if (!multiMedias.empty()) createChild(common, "DocumentRes", "DocumentRes.xml");
    }
    const XmlElement pagesNode = createChild(root, "Pages", "");
    if (pagesNode != nullptr) {
        for (const auto& [index, page] : pages) {
            const XmlElement pageNode = createChild(pagesNode, "Page", "");
            if (pageNode == nullptr) continue;
            addProperty(pageNode, "ID", std::to_string(page->id));
            addProperty(pageNode, "BaseLoc", page->baseLoc);
        }
    }
    if (!outlines.empty()) generateOutlineXML(createChild(root, "Outlines", ""), outlines);
    // The rest in the schema's order: Outlines, CustomTags, Attachments, Extensions.
    if (customTags != nullptr) createChild(root, "CustomTags", "Tags/CustomTags.xml");
    if (!attachments.empty()) createChild(root, "Attachments", "Attachs/Attachments.xml");
    // Engineering objects are an extension of the format: the extensions part
    // names the engineering part of each page that holds them.
    if (!engineeringObjects.empty()) createChild(root, "Extensions", "Extensions.xml");
    return 0;
}
