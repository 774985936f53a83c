// The conversion job: one instance turns one template and one data file into
// one OFD package. It owns the output archive, the mutex that guards it while
// the loader's workers add to it, the package record and the layout result.
// The part writers are its operations; each builds one XML part from the
// document model and stores it in the archive it is given.
#pragma once

#include <libxml/tree.h>
#include <zip.h>

#include <memory>
#include <mutex>
#include <string>

#include "ofd/ofd_root.h"

struct LayoutResult;

class OFDContainer {
  public:
    // Opens the archive on the output path (created and truncated).
    OFDContainer(std::string templatePath, std::string dataPath, const std::string& outputPath);
    // Writers over an archive that is already open and a package record that
    // is already built, without the template and layout stages. The archive
    // stays the caller's to close or discard.
    OFDContainer(zip_t* archive, std::unique_ptr<OFDRoot> root);
    virtual ~OFDContainer();
    OFDContainer(const OFDContainer&) = delete;
    OFDContainer& operator=(const OFDContainer&) = delete;

    // Renders the template with the data and builds the package.
    int run(bool useTemplateEngine);
    int build(const char* html);

    // A new XML document whose root element is in the namespace (prefix
    // "ofd"); null, logged, when libxml2 cannot make it.
    xmlDoc* newXmlDoc(const char* rootName, const char* namespaceUri);
    // Serialises the document (UTF-8, indented) and adds it to the archive
    // under the entry name, replacing an entry of that name. 0 when added, 1
    // when not (no archive, or the archive refused it: logged). The caller
    // frees the document.
    int saveXml(zip_t* archive, xmlDoc* doc, const char* entryName);

    // The part writers: 0 when the part was stored, 1 when not.
    int writeOfdXml(zip_t* archive);
    int writeDocumentXml(zip_t* archive);
    int writePage(zip_t* archive, const int& pageIndex);
    int writePublicRes(zip_t* archive);
    int writeDocumentRes(zip_t* archive);

    std::mutex zipMutex;
    std::unique_ptr<OFDRoot> root;
    LayoutResult* layoutResult = nullptr;
    zip_t* zip = nullptr;  // null when the archive could not be opened
    std::string templatePath;
    std::string dataPath;
};
