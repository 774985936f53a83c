// The document model of one conversion: the pages with their objects, the
// objects repeated on every page, the resource records, link destinations,
// and the one counter that hands out every OFD ID.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/box.h"
#include "ofd/objects.h"
#include "ofd/outline.h"
#include "ofd/resources.h"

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
    // Fresh IDs of the repeated objects (and their scroll-block children)
    // written on this page other than the first page that shows them.
    std::unordered_map<const BaseObject*, int> copyIds;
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
    void assignCopyIdsTo(Page* page, const BaseObject* object);
    std::unordered_set<const BaseObject*> shownRepeatedObjects;
};
