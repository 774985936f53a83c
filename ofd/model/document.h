// The document model of one conversion: the pages with their objects, the
// objects repeated on every page, the resource records, link destinations,
// and the one counter that hands out every OFD ID.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/box.h"
#include "ofd/model/objects.h"
#include "ofd/model/outline.h"
#include "ofd/model/resources.h"

struct Attachment;
class EngineeringObject;
struct CustomTagNode;

class Page {
  public:
    Page();
    virtual ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Fills the root of the page's content part: Area > PhysicalBox, then
    // Content > Layer with the page's own objects in draw order and after
    // them the header and footer objects not hidden on this page.
    int writeContent(XmlElement root);

    // The ID an object is written with on this page: its own, or the fresh
    // ID of its copy when it is a header or footer object repeated here.
    int writtenId(const BaseObject* object) const;

    int id = 0;
    int index = 0;
    std::string baseLoc;
    Box physicalBox;
    Document* document = nullptr;
    std::multimap<int, std::unique_ptr<BaseObject>> objects;
    // The page's one content layer; every graphic unit needs an ID of its own.
    int layerId = 0;
    // The header (footer) objects written here as copies, with fresh IDs:
    // shown here and on an earlier page. The copies' IDs run from
    // copyIdBase on, in the order of the repeated objects (see
    // Document::assignCopyIds); a page keeps no record per object, so the
    // memory of a page does not grow with the objects repeated on it.
    bool copiesHeader = false;
    bool copiesFooter = false;
    int copyIdBase = 0;
    bool copyIdsAssigned = false;
};

class Document {
  public:
    Document();
    virtual ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // A new page for the index, with the next two IDs (the page's and its
    // layer's) and the location numbered by how many pages exist now. The
    // caller stores it in pages under that index before making another.
    std::unique_ptr<Page> newPage(int index);

    // Fills the root of "Doc_0/Document.xml". Every ID is handed out before
    // MaxUnitID is written, the IDs of repeated header and footer copies too.
    // A document without pages gets its one blank page (index 0) here.
    int write(XmlElement root);

    // Gives every header and footer object an ID for each page it is written
    // on: its own on the first such page, a fresh one on every later page.
    // Pages already done are skipped, so calling it again is harmless.
    void assignCopyIds();

    // The ID of the copy of a repeated object on a page that writes copies of
    // its kind; its own ID for any other object.
    int copyIdOn(const Page& page, const BaseObject* object) const;

    // Counts an object just filed: on a page or in a scroll block it is
    // written once; a repeated one (header or footer content, see
    // BaseObject::repeated) on every page that shows it.
    void countObject(const BaseObject& object);
    // The page objects the document writes as it stands: each repeated
    // object once for every page of the document (up to the last page
    // index) that does not hide it.
    uint64_t writtenObjectCount();
    // Hides header (footer) content on the page index.
    void hideRepeatedOn(bool footer, int pageIndex);

    // True when the object is a header (footer) object hidden on the page.
    bool isHiddenOn(const BaseObject* object, const Page* page) const;

    // Forgets the fetched MultiMedia whose files are not in the package (their
    // entry names, "Doc_0/Res/" + file, are given) and everything that uses
    // them: image objects on pages, in scroll blocks and among the header and
    // footer objects, and the destinations that play them. The package then
    // refers to no file it lacks.
    void dropMissingMedia(const std::set<std::string>& missingEntries);

    Box physicalBox;
    std::map<int, std::unique_ptr<Page>> pages;
    std::multimap<int, std::unique_ptr<BaseObject>> documentObjects;
    std::vector<std::unique_ptr<FontRes>> fonts;
    std::vector<std::unique_ptr<MultiMedia>> multiMedias;
    std::vector<std::unique_ptr<OutlineObject>> outlines;  // top-level items, in document order
    std::vector<std::unique_ptr<Attachment>> attachments;
    std::vector<std::unique_ptr<EngineeringObject>> engineeringObjects;
    // The source files of engineering objects: fetched into "Doc_0/Res/" like
    // media, but listed by the engineering-object index, not as MultiMedia.
    std::vector<std::unique_ptr<MultiMedia>> engineeringResources;
    std::unique_ptr<CustomTagNode> customTags;  // the root tag record; null without tags
    std::map<std::string, ActionTarget> namedDestinations;
    std::unordered_set<int> headerHiddenPages;
    std::unordered_set<int> footerHiddenPages;
    int maxUnitId = 1;

  private:
    // The place of a repeated object (or of a child of a repeated scroll
    // block) in the order its copies are numbered on a page: among all
    // repeated objects, and among those of its own kind.
    struct CopySlot {
        int all = 0;
        int ofKind = 0;
        bool footer = false;
    };
    void numberCopySlots();
    void addCopySlots(const BaseObject* object, bool footer, int counts[3]);
    std::unordered_map<const BaseObject*, CopySlot> copySlots;
    int repeatedTotal[2] = {0, 0};  // header, footer: objects with their scroll content
    bool copySlotsNumbered = false;
    bool shownBefore[2] = {false, false};  // header, footer: on a page already numbered

    // Object counts for writtenObjectCount.
    uint64_t filedObjects = 0;
    uint64_t repeatedObjects[2] = {0, 0};  // header, footer
    int countedPages = 0;                  // page indices checked against the hide lists
    uint64_t hiddenCounted[2] = {0, 0};    // hidden indices below countedPages
};
