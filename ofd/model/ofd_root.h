// The package record of one conversion: everything the OFD package will hold
// apart from the archive itself. addObject is the single entry through which
// a finished page object enters the document model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/names.h"
#include "base/run_limits.h"
#include "base/worker_pool.h"
#include "ofd/fetch/loader.h"
#include "ofd/fetch/media_registry.h"
#include "ofd/model/custom_tag.h"
#include "ofd/model/doc_info.h"
#include "ofd/model/document.h"
#include "ofd/model/element_records.h"
#include "ofd/model/number_lines.h"
#include "ofd/model/pagination.h"

struct Attachment;
struct DOMNode;

// Draw orders: objects are written in ascending order, equal values in the
// order they were handed over.
inline constexpr int DRAW_ORDER_BACK = 1;    // backgrounds, barcodes
inline constexpr int DRAW_ORDER_MIDDLE = 2;  // inline SVG
inline constexpr int DRAW_ORDER_FRONT = 4;   // borders, text, images, scroll blocks

// The kinds of element a source of usedNames belongs to.
inline constexpr int SOURCE_OF_ATTACHMENT = 1;  // the use's ID is the Attachment's
inline constexpr int SOURCE_OF_MEDIA = 2;       // the use's ID is the MultiMedia's

class OFDRoot {
  public:
    OFDRoot();
    ~OFDRoot();
    OFDRoot(const OFDRoot&) = delete;
    OFDRoot& operator=(const OFDRoot&) = delete;

    // Creates the Document for pages of this size. A size that is not finite
    // or not above 0 is refused: logged, no Document, failed set, result 1.
    int createDocument(const float& width, const float& height);

    // Sets the page margins; margins that leave a usable page height of 0 or
    // less (or are not finite) are refused: logged, failed set, result 1.
    int setPageMargins(const PageMargins& margins);

    // Appends "DocBody" (document information and DocRoot) to the parent.
    int writeDocBody(XmlElement parent);

    // Whether a page of this index may exist: below maxPages. The first index
    // at or past it is logged (naming the limit) and sets failed.
    bool pageAllowed(int pageIndex);

    // Whether the page objects the document writes (Document::
    // writtenObjectCount) stay within maxPageObjects. The first count past
    // it is logged (naming the limit) and sets failed.
    bool pageObjectsAllowed();

    // Files one page object, which belongs to the document model from then
    // on: gives it the next ID, then files header and footer content among
    // the document-wide objects or places it on a page (creating the pages it
    // reaches). Returns 0 when the object was filed (or is null), 1 when it
    // was left out: no Document, the placement failed, or a number of the
    // object is not finite (logged; the object is kept but never written).
    int addObject(const int& drawOrder, BaseObject* object, PlacementInfo& placement);

    // The MultiMedia ID for a fetched source of a type; on the first call for
    // the type and text the record is made and its Loader task queued. The
    // same text under another type is another resource. 0 without a Document.
    int getOrAddMedia(const std::string& source, const std::string& format,
                      const std::string& type);
    // The resource ID of an engineering object's source file ("3DModel", in
    // format "pdv"): fetched like media, listed in Document::engineeringResources.
    int getOrAddEngineeringSource(const std::string& source);
    // A new MultiMedia for image bytes held in memory (malloc'ed; the record
    // takes them). 0 without a Document (the bytes are freed).
    int addImageData(const std::string& format, unsigned char* data, const size_t* size);

    // Appends a top-level outline item (the Document takes it; without a
    // Document it is freed).
    void addOutline(OutlineObject* item);
    // Takes the attachment into the Document and queues the fetch of its file
    // into "Doc_0/Attachs/". Without a Document the record is dropped.
    void addAttachment(Attachment* attachment);
    // Makes the record the Document's root tag record (replacing any earlier one).
    void setCustomTags(CustomTagNode* node);

    std::unique_ptr<Loader> loader;
    PageMargins pageMargins;
    DocInfo docInfo;
    std::string docType = "OFD";
    std::unique_ptr<Document> document;
    // MultiMedia (and engineering source) IDs by type and source.
    MediaRegistry mediaBySource;
    // Audio, video and attachment sources already taken in this run.
    UsedNames usedNames;
    // The lines of page numbers the render walk is in.
    NumberLines numberLines;
    // What the render walk made for elements, by element: scroll blocks,
    // outline items, and the tag records of tagged elements.
    ElementRecords<ScrollObject> scrollBlocks;
    ElementRecords<OutlineObject> outlineItems;
    ElementRecords<CustomTagNode> tagRecords;
    // The render walk has ended: forgets every element of the node tree it
    // held (the records by element, the lines of page numbers still open,
    // the forced breaks applied), as the tree is freed before the package is
    // written. Page objects let go of theirs as they are filed.
    void endRenderWalk();
    // Objects addObject refused: kept (never written) until the record goes,
    // so that a builder still holding one stays safe.
    std::vector<std::unique_ptr<BaseObject>> leftOutObjects;
    // Set when the document cannot be built (refused page geometry): the
    // conversion must fail and write no output.
    bool failed = false;
    // Set once an outline item, a tag record or a scroll block was placed
    // higher than its element lies, for lying too deep: the first of each
    // kind is named in a warning, the others follow it without one.
    bool outlineCut = false;
    bool tagsCut = false;
    bool scrollCut = false;
    // The names of the tag records made so far.
    TagNameTally tagNames;
    // Elements the HTML of a document may make (a setting of the run):
    // checked while it is parsed, before their memory is spent.
    uint64_t maxElements = 2000000;
    // Pages a document may have (a setting of the run): content of a page
    // size that cannot hold it would otherwise make pages without end.
    uint64_t maxPages = 100000;
    // Page objects a document may write, each header and footer object
    // once for every page that shows it (a setting of the run): a few
    // bytes of template can repeat content on many pages.
    uint64_t maxPageObjects = 5000000;
    // Pixels the inline svgs of a run may be rasterised into, all together (a
    // setting of the run), and those taken so far: each page-sized raster
    // costs about a second. Past it the build fails.
    uint64_t maxRasterPixels = uint64_t{4} << 30;
    uint64_t rasterPixels = 0;
    // One raster picture's pixels, and the pixels its shapes span, each once
    // for every shape over it (settings of the run): past either the picture
    // is left out. The second bounds its drawing time, which grows with
    // shapes times pixels.
    uint64_t maxRasterPixelsPerPicture = uint64_t{16} << 20;
    uint64_t maxRasterWorkPerPicture = uint64_t{1} << 30;
    // Inline svgs met by the render walk so far.
    int inlineSvgs = 0;
    // Node layouts of the flexbox engine per node of the tree (a setting of
    // the run): nested containers whose percentages resolve against the
    // space they are offered would otherwise take time exponential in their
    // depth (layout/layout_budget.h).
    uint64_t maxLayoutWorkPerNode = 1000;
    // Threads that shape the texts before layout (the main thread among them)
    // and make and deflate the package parts (1: all on the conversion's own
    // thread). The package is the same, byte for byte, for any number.
    unsigned workThreads = defaultWorkThreads();
    // The run's workers for that work, started on first use (a conversion
    // starts them as it begins); null when there is one thread only.
    WorkerPool* workerPool();
    // Asks the workers to end once they are idle, without waiting for them.
    void stopWorkers() {
        if (workers != nullptr) workers->stop();
    }
    // Stops the workers and waits for them to end (a later workerPool starts
    // new ones).
    void endWorkers();

  private:
    std::unique_ptr<WorkerPool> workers;
    // One record per type and source, appended to the list, with its task.
    int registerFetched(const std::string& source, const std::string& format,
                        const std::string& type, std::vector<std::unique_ptr<MultiMedia>>& list);
};

// The scroll block of the node or of its nearest ancestor that has one; null
// when there is none (or the node is null).
ScrollObject* findEnclosingScroll(const DOMNode* node, const OFDRoot& root);
