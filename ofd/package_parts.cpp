#include <libxml/xmlsave.h>

#include <new>
#include <string>

#include "app/logger.h"
#include "ofd/container.h"
#include "ofd/xml_helpers.h"

namespace {

const xmlChar* xml(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

}  // namespace

xmlDoc* OFDContainer::newXmlDoc(const char* rootName, const char* namespaceUri) {
    xmlDoc* doc = xmlNewDoc(xml("1.0"));
    if (doc == nullptr) {
        logMessage(LOG_ERROR, std::string("Failed to create new XML document :") + rootName);
        return nullptr;
    }
    doc->encoding = xmlStrdup(xml("UTF-8"));
    xmlNode* rootNode = xmlNewNode(nullptr, xml(rootName));
    if (rootNode == nullptr) {
        logMessage(LOG_ERROR, std::string("Failed to create new XML document :") + rootName);
        xmlFreeDoc(doc);
        return nullptr;
    }
    xmlNs* ns = xmlNewNs(rootNode, xml(namespaceUri), xml("ofd"));
    xmlSetNs(rootNode, ns);
    xmlDocSetRootElement(doc, rootNode);
    return doc;
}

namespace {

// libxml2's output callback: the serialised text goes straight into a string.
int appendToString(void* context, const char* buffer, int length) {
    try {
        static_cast<std::string*>(context)->append(buffer, static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return length;
}

}  // namespace

namespace {

// The document serialised (UTF-8, indented) into text; false, logged, when
// libxml2 fails or gives nothing.
bool serialiseXml(xmlDoc* doc, const char* entryName, std::string& text) {
    xmlSaveCtxt* save = xmlSaveToIO(appendToString, nullptr, &text, "UTF-8", XML_SAVE_FORMAT);
    const bool written = save != nullptr && xmlSaveDoc(save, doc) >= 0;
    if (save != nullptr && xmlSaveClose(save) < 0) text.clear();
    if (!written || text.empty()) {
        logErrorFormat("serialising %s failed", entryName);
        return false;
    }
    return true;
}

}  // namespace

int OFDContainer::saveXml(zip_t* archive, xmlDoc* doc, const char* entryName) {
    if (doc == nullptr) return 1;
    std::string text;
    if (!serialiseXml(doc, entryName, text)) return 1;
    std::lock_guard<std::mutex> lock(zipMutex);
    if (archive == nullptr) return 1;
    // The text is deflated on a worker thread while the next part is built;
    // the archive takes the deflated bytes when it is closed.
    return addPart(archive, entryName, partDeflater().source(archive, std::move(text)));
}

PartDeflater& OFDContainer::partDeflater() {
    // A job without a package record (a part written on its own) makes and
    // deflates its parts on its own thread.
    if (deflater == nullptr) {
        deflater = std::make_unique<PartDeflater>(root != nullptr ? root->workerPool() : nullptr);
    }
    return *deflater;
}

int OFDContainer::addPart(zip_t* archive, const char* entryName, zip_source_t* source) {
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

int OFDContainer::writePart(zip_t* archive, const char* rootName, const std::string& entryName,
                            const std::function<void(xmlNode* rootElement)>& fill) {
    xmlDoc* doc = newXmlDoc(rootName, OFD_NAMESPACE);
    if (doc == nullptr) return 1;
    fill(xmlDocGetRootElement(doc));
    const int result = saveXml(archive, doc, entryName.c_str());
    xmlFreeDoc(doc);
    return result;
}

int OFDContainer::writeOfdXml(zip_t* archive) {
    return writePart(archive, "OFD", "OFD.xml", [this](xmlNode* rootNode) {
        addProperty(rootNode, "DocType", root != nullptr ? root->docType : "");
        addProperty(rootNode, "Version", "1.0");
        if (root != nullptr) root->writeDocBody(rootNode);
    });
}

int OFDContainer::writeDocumentXml(zip_t* archive) {
    return writePart(archive, "Document", "Doc_0/Document.xml", [this](xmlNode* rootNode) {
        if (root != nullptr && root->document != nullptr) root->document->write(rootNode);
    });
}

int OFDContainer::writePage(zip_t* archive, const int& pageIndex) {
    const int failures = queuePage(archive, pageIndex);
    return failures + (deflater != nullptr ? deflater->finish() : 0);
}

int OFDContainer::writePages(zip_t* archive) {
    int failures = 0;
    if (root != nullptr && root->document != nullptr) {
        for (const auto& [index, page] : root->document->pages) {
            failures += queuePage(archive, index);
        }
    }
    return failures + (deflater != nullptr ? deflater->finish() : 0);
}

int OFDContainer::queuePage(zip_t* archive, int pageIndex) {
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
            xmlDoc* doc = newXmlDoc("Page", OFD_NAMESPACE);
            if (doc == nullptr) return false;
            page->writeContent(xmlDocGetRootElement(doc));
            const bool serialised = serialiseXml(doc, entryName.c_str(), text);
            xmlFreeDoc(doc);
            return serialised;
        });
    return addPart(archive, entryName.c_str(), source);
}
