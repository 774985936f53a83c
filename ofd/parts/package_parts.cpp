#include <memory>
#include <string>
#include <utility>

#include "base/logger.h"
#include "ofd/parts/package_writer.h"
#include "ofd/xml/xml_helpers.h"
#include "ofd/xml/xml_writer.h"

namespace {

// The writer's text of the part; false, logged, when the writer refused
// something as out of order.
bool finishPart(XmlWriter& writer, const char* entryName, std::string& text) {
    if (!writer.finish(text)) {
        logErrorFormat("serialising %s failed", entryName);
        return false;
    }
    return true;
}

}  // namespace

PackageWriter::PackageWriter(std::unique_ptr<OFDRoot> root) : root(std::move(root)) {}

PackageWriter::~PackageWriter() {
    // The part threads end first: parts still being made read the document.
    finishParts();
    root.reset();
}

void PackageWriter::finishParts() {
    deflater.reset();
}

int PackageWriter::savePart(zip_t* archive, std::string text, const char* entryName) {
    std::lock_guard<std::mutex> lock(zipMutex);
    if (archive == nullptr) return 1;
    // The text is deflated on a worker thread while the next part is built;
    // the archive takes the deflated bytes when it is closed.
    return addPart(archive, entryName, partDeflater().source(archive, std::move(text)));
}

PartDeflater& PackageWriter::partDeflater() {
    // A job without a package record (a part written on its own) makes and
    // deflates its parts on its own thread.
    if (deflater == nullptr) {
        deflater = std::make_unique<PartDeflater>(root != nullptr ? root->workerPool() : nullptr,
                                                  &packageBytes);
    }
    return *deflater;
}

int PackageWriter::addPart(zip_t* archive, const char* entryName, zip_source_t* source) {
    if (source == nullptr) {
        logErrorFormat(" adding XML to ZIP:%s", zip_strerror(archive));
        return 1;
    }
    if (zip_file_add(archive, entryName, source, ZIP_FL_OVERWRITE) < 0) {
        logErrorFormat(" adding XML to ZIP:%s", zip_strerror(archive));
        zip_source_free(source);
        return 1;
    }
    return 0;
}

int PackageWriter::writePart(zip_t* archive, const char* rootName, const std::string& entryName,
                             const std::function<void(XmlElement rootElement)>& fill) {
    XmlWriter writer(rootName);
    fill(writer.root());
    std::string text;
    if (!finishPart(writer, entryName.c_str(), text)) return 1;
    return savePart(archive, std::move(text), entryName.c_str());
}

int PackageWriter::writeOfdXml(zip_t* archive) {
    return writePart(archive, "OFD", "OFD.xml", [this](XmlElement rootNode) {
        addProperty(rootNode, "DocType", root != nullptr ? root->docType : "");
        addProperty(rootNode, "Version", "1.0");
        if (root != nullptr) root->writeDocBody(rootNode);
    });
}

int PackageWriter::writeDocumentXml(zip_t* archive) {
    return writePart(archive, "Document", "Doc_0/Document.xml", [this](XmlElement rootNode) {
        if (root != nullptr && root->document != nullptr) root->document->write(rootNode);
    });
}

int PackageWriter::writePage(zip_t* archive, const int& pageIndex) {
    const int failures = queuePage(archive, pageIndex);
    return failures + (deflater != nullptr ? deflater->finish() : 0);
}

int PackageWriter::writePages(zip_t* archive) {
    int failures = 0;
    if (root != nullptr && root->document != nullptr) {
        for (const auto& [index, page] : root->document->pages) {
            if (packageBytes.passed()) break;  // the package will not be written
            failures += queuePage(archive, index);
        }
    }
    return failures + (deflater != nullptr ? deflater->finish() : 0);
}

int PackageWriter::queuePage(zip_t* archive, int pageIndex) {
    Page* page = nullptr;
    if (root != nullptr && root->document != nullptr) {
        const auto found = root->document->pages.find(pageIndex);
        if (found != root->document->pages.end()) page = found->second.get();
    }
    if (page == nullptr) {
        logWarnFormat(" miss page:%d", pageIndex);
        return 1;
    }
    // Pages are written on several threads at once: the one thing writing a
    // page would change, the IDs of its repeated objects, is settled here.
    if (!page->copyIdsAssigned) root->document->assignCopyIds();
    const std::string entryName = "Doc_0/" + page->baseLoc;
    std::lock_guard<std::mutex> lock(zipMutex);
    if (archive == nullptr) return 1;
    // The maker reads the page, the document's repeated objects and its
    // destinations and changes nothing, so pages can be made side by side.
    zip_source_t* source =
        partDeflater().source(archive, [this, page, entryName](std::string& text) {
            XmlWriter writer("Page");
            page->writeContent(writer.root());
            return finishPart(writer, entryName.c_str(), text);
        });
    return addPart(archive, entryName.c_str(), source);
}
