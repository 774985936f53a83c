/*
 * Keeps the document model of one conversion: it checks page geometry, files page objects onto
 * pages or among document-wide objects, registers media and attachments with Loader fetch tasks,
 * and enforces page and object limits. createDocument must succeed first; without a Document,
 * objects are left out and resource calls give 0. Refusals set the sticky failed flag, and a limit
 * is logged only while failed is not yet set. The destructor ends the workers and frees the
 * document before it stops the Loader.
 */
#include "ofd/model/ofd_root.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "base/logger.h"
#include "ofd/model/attachment.h"
#include "ofd/model/custom_tag.h"
#include "ofd/xml/xml_helpers.h"

OFDRoot::OFDRoot() = default;

WorkerPool* OFDRoot::workerPool() {
    // One thread or fewer gives no pool. Otherwise the pool is made on the first call and reused
    // after that.
    if (workThreads <= 1) return nullptr;
    if (workers == nullptr) workers = std::make_unique<WorkerPool>(workThreads);
    return workers.get();
}

void OFDRoot::endWorkers() {
    workers.reset();
}

OFDRoot::~OFDRoot() {
    endWorkers();
    clearPagination();
    // The document goes before the Loader stops: no task refers to it.
    document.reset();
    leftOutObjects.clear();
    if (loader != nullptr) {
        loader->stop();
        loader.reset();
    }
}

int OFDRoot::createDocument(const float& width, const float& height) {
    // NaN and infinities fail isfinite, and zero or negative sizes are refused. On success any
    // earlier Document is replaced.
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0) {
        logErrorFormat("page size %f x %f refused: width and height must be greater than 0", width,
                       height);
        failed = true;
        return 1;
    }
    document = std::make_unique<Document>();
    document->physicalBox = Box{0, 0, width, height};
    return 0;
}

int OFDRoot::setPageMargins(const PageMargins& margins) {
    const float pageHeight = document != nullptr ? document->physicalBox.height : 0;
    // For example, height 842 with top and bottom margins of 72 leaves 698. Top 500 with bottom
    // 400 leaves -58 and is refused. Left and right are checked only for finiteness, not against
    // the width.
    const float usable = (pageHeight - margins.bottom) - margins.top;
    if (!std::isfinite(usable) || !std::isfinite(margins.left) || !std::isfinite(margins.right) ||
        usable <= 0) {
        logErrorFormat(
            "page margins refused: page height %s with top margin %s and bottom margin %s "
            "leaves no room for content",
            formatNumber(pageHeight).c_str(), formatNumber(margins.top).c_str(),
            formatNumber(margins.bottom).c_str());
        failed = true;
        return 1;
    }
    pageMargins = margins;
    return 0;
}

int OFDRoot::writeDocBody(XmlElement parent) {
    return ::writeDocBody(docInfo, parent);
}

bool OFDRoot::pageAllowed(int pageIndex) {
    // Valid indices run from 0 to maxPages - 1. With 100000, index 99999 passes; index 100000 is
    // refused and logged as page 100001. Negative indices are refused too.
    if (pageIndex >= 0 && static_cast<uint64_t>(pageIndex) < maxPages) return true;
    // Only the first refusal is logged, but failed is set on every one.
    if (!failed) {
        logErrorFormat("document larger than the limit of %llu pages: content reaches page %d",
                       static_cast<unsigned long long>(maxPages), pageIndex + 1);
    }
    failed = true;
    return false;
}

bool OFDRoot::pageObjectsAllowed() {
    if (document == nullptr) return true;
    // Header and footer objects count once for each page that shows them, so this can pass the
    // limit without a single new object being added.
    const uint64_t written = document->writtenObjectCount();
    if (written <= maxPageObjects) return true;
    if (!failed) {
        // Pages are keyed by index in order, so the last key plus one is the page count, any gaps
        // included.
        const int pageCount = document->pages.empty() ? 0 : document->pages.rbegin()->first + 1;
        logErrorFormat(
            "document larger than the limit of %llu page objects: %llu objects on %d pages, "
            "header and footer objects counted on every page that shows them",
            static_cast<unsigned long long>(maxPageObjects),
            static_cast<unsigned long long>(written), pageCount);
    }
    failed = true;
    return false;
}

int OFDRoot::addObject(const int& drawOrder, BaseObject* object, PlacementInfo& placement) {
    if (object == nullptr) return 0;
    // Filed or left out, the object has no more use for its element: the
    // node tree goes before the package is written.
    const DOMNode* breakElement = std::exchange(object->breakElement, nullptr);
    if (document == nullptr) {
        logErrorFormat("page object handed over before the document exists; left out");
        leftOutObjects.emplace_back(object);
        return 1;
    }
    Document& doc = *document;
    object->document = &doc;
    // The ID is given before the finiteness check, so a left-out object still uses one up.
    object->id = doc.maxUnitId++;
    if (!object->hasFiniteNumbers()) {
        logErrorFormat("page object %d has a number that is not finite; left out", object->id);
        leftOutObjects.emplace_back(object);
        return 1;
    }
    // Document-wide objects skip page placement and the page limit. pageObjectsAllowed matters
    // here only through the failed flag it sets.
    if (placement.documentWide) {
        object->fromFooter = placement.fromFooter;
        object->repeated = true;
        doc.documentObjects.emplace(drawOrder, std::unique_ptr<BaseObject>(object));
        doc.countObject(*object);
        pageObjectsAllowed();
        return 0;
    }
    // Once failed is set, every later object is left out without being placed. placeOnPage fills
    // placement's box and pageIndex before pageAllowed checks the index.
    if (failed ||
        !placeOnPage(doc.physicalBox.width, doc.physicalBox.height, pageMargins, object->boundary,
                     placement, object->breakAfter, object->pageBreak, breakElement, maxPages) ||
        !pageAllowed(placement.pageIndex)) {
        failed = true;
        leftOutObjects.emplace_back(object);
        return 1;
    }
    object->boundary = placement.box;
    // A page that a forced break leaves behind exists even when nothing lands on it.
    if (object->pageBreak && !object->breakAfter && placement.pageIndex > 0 &&
        doc.pages.count(placement.pageIndex - 1) == 0) {
        doc.pages.emplace(placement.pageIndex - 1, doc.newPage(placement.pageIndex - 1));
    }
    auto found = doc.pages.find(placement.pageIndex);
    if (found == doc.pages.end()) {
        found = doc.pages.emplace(placement.pageIndex, doc.newPage(placement.pageIndex)).first;
    }
    // The caller learns the page ID through placement.
    placement.pageId = found->second->id;
    found->second->objects.emplace(drawOrder, std::unique_ptr<BaseObject>(object));
    doc.countObject(*object);
    pageObjectsAllowed();
    return 0;
}

void OFDRoot::addOutline(OutlineObject* item) {
    if (document == nullptr) {
        delete item;
        return;
    }
    document->outlines.emplace_back(item);
}

int OFDRoot::getOrAddMedia(const std::string& source, const std::string& format,
                           const std::string& type) {
    // Both resource calls give 0 without a Document, which registerFetched relies on, since it
    // dereferences document.
    if (document == nullptr) return 0;
    return registerFetched(source, format, type, document->multiMedias);
}

int OFDRoot::getOrAddEngineeringSource(const std::string& source) {
    if (document == nullptr) return 0;
    return registerFetched(source, "pdv", "3DModel", document->engineeringResources);
}

int OFDRoot::registerFetched(const std::string& source, const std::string& format,
                             const std::string& type,
                             std::vector<std::unique_ptr<MultiMedia>>& list) {
    std::string localPath;
    // The registry is keyed by type and source. A hit returns the existing ID with no new record
    // and no task.
    if (const std::optional<int> known = mediaBySource.find(type, source, loader.get(), localPath))
        return *known;
    auto media = std::make_unique<MultiMedia>();
    media->format = format;
    media->id = document->maxUnitId++;
    media->type = type;
    // For example, type "Video", ID 12 and format "mp4" give "Video_12.mp4", stored as
    // "Doc_0/Res/Video_12.mp4".
    media->mediaFile = type + "_" + std::to_string(media->id) + "." + format;
    const int id = media->id;
    Task task;
    task.source = source;
    task.entryName = "Doc_0/Res/" + media->mediaFile;
    task.type = TASK_RESOURCE;
    task.localPath = localPath;
    list.push_back(std::move(media));
    // The record is listed and registered even without a Loader, but then no fetch is queued.
    if (loader != nullptr) loader->addTask(task);
    mediaBySource.add(type, source, localPath, id);
    return id;
}

int OFDRoot::addImageData(const std::string& format, unsigned char* data, const size_t* size) {
    if (document == nullptr) {
        // Without a Document the bytes are released here with free, since the caller handed them
        // over.
        std::free(data);
        return 0;
    }
    auto media = std::make_unique<MultiMedia>();
    media->format = format;
    media->id = document->maxUnitId++;
    media->type = "Image";
    media->data = data;
    // A null size pointer records a size of 0.
    media->size = size != nullptr ? *size : 0;
    media->mediaFile = "img_" + std::to_string(media->id) + "." + format;
    const int id = media->id;
    document->multiMedias.push_back(std::move(media));
    return id;
}

void OFDRoot::addAttachment(Attachment* attachment) {
    // Ownership is taken first, so the attachment is freed on the early return.
    std::unique_ptr<Attachment> owned(attachment);
    if (owned == nullptr || document == nullptr) return;
    Task task;
    task.source = owned->source;
    task.entryName = "Doc_0/Attachs/" + owned->fileLoc;
    task.type = TASK_ATTACHMENT;
    document->attachments.push_back(std::move(owned));
    if (loader != nullptr) loader->addTask(task);
}

void OFDRoot::setCustomTags(CustomTagNode* node) {
    std::unique_ptr<CustomTagNode> owned(node);
    // Without a Document the node is freed when owned goes out of scope.
    if (document != nullptr) document->customTags = std::move(owned);
}

void OFDRoot::endRenderWalk() {
    // Clears only per-walk state; the Document and the objects filed in it are kept.
    scrollBlocks.clear();
    outlineItems.clear();
    tagRecords.clear();
    numberLines = NumberLines();
    clearPagination();
}

ScrollObject* findEnclosingScroll(const DOMNode* node, const OFDRoot& root) {
    return root.scrollBlocks.nearest(node);
}
