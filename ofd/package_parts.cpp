#include <libxml/xmlmemory.h>

#include <cstdlib>
#include <cstring>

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

int OFDContainer::saveXml(zip_t* archive, xmlDoc* doc, const char* entryName) {
    if (doc == nullptr) return 1;
    xmlChar* dumped = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc, &dumped, &size, "UTF-8", 1);
    if (dumped == nullptr || size <= 0) {
        logErrorFormat("serialising %s failed", entryName);
        xmlFree(dumped);
        return 1;
    }
    // The archive reads the bytes when it is closed and then frees them with
    // free(); libxml2's allocator need not be malloc, so the text is handed
    // over in a buffer of the C library's own.
    void* text = std::malloc(static_cast<size_t>(size));
    if (text != nullptr) std::memcpy(text, dumped, static_cast<size_t>(size));
    xmlFree(dumped);
    if (text == nullptr) {
        logErrorFormat("serialising %s failed", entryName);
        return 1;
    }
    std::lock_guard<std::mutex> lock(zipMutex);
    if (archive == nullptr) {
        std::free(text);
        return 1;
    }
    zip_source_t* source = zip_source_buffer(archive, text, static_cast<zip_uint64_t>(size), 1);
    if (source == nullptr) {
        logErrorFormat(" adding XML to ZIP:%s", zip_strerror(archive));
        std::free(text);
        return 1;
    }
    if (zip_file_add(archive, entryName, source, ZIP_FL_OVERWRITE) < 0) {
        logErrorFormat(" adding XML to ZIP:%s", zip_strerror(archive));
        zip_source_free(source);  // frees the text with it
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
    Page* page = nullptr;
    if (root != nullptr && root->document != nullptr) {
        const auto found = root->document->pages.find(pageIndex);
        if (found != root->document->pages.end()) page = found->second.get();
    }
    if (page == nullptr) {
        logWarnFormat(" miss page:%d", pageIndex);
        return 1;
    }
    return writePart(archive, "Page", "Doc_0/" + page->baseLoc,
                     [page](xmlNode* rootNode) { page->writeContent(rootNode); });
}
