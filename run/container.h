// The conversion job: one instance turns one template and one data file into
// one OFD package. It owns the output archive, the mutex that guards it while
// the loader's workers add to it, the package record and the layout result.
// The archive is made on first need, when something is stored in it: a run
// that fails before that leaves no file behind.
// The part writers are its operations; each builds one XML part from the
// document model and stores it in the archive it is given.
#pragma once

#include <zip.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "ofd/archive/part_deflater.h"
#include "ofd/model/ofd_root.h"
#include "ofd/xml/xml_writer.h"

struct LayoutResult;

class OFDContainer {
  public:
    // A job for the output path; its archive (created and truncated) is made
    // on first need.
    OFDContainer(std::string templatePath, std::string dataPath, std::string outputPath);
    // Writers over an archive that is already open and a package record that
    // is already built, without the template and layout stages. The archive
    // stays the caller's to close or discard.
    OFDContainer(zip_t* archive, std::unique_ptr<OFDRoot> root);
    virtual ~OFDContainer();
    OFDContainer(const OFDContainer&) = delete;
    OFDContainer& operator=(const OFDContainer&) = delete;

    // Renders the template with the data (or, without the template engine,
    // reads the template file as HTML) and builds the package. 0 when the
    // package was written; otherwise nothing is written and the reason logged.
    int run(bool useTemplateEngine);
    // Lays the HTML out, renders it, waits for every resource and writes the
    // package. The text is taken whole, a NUL character included.
    int build(std::string_view html);

    // Adds the finished text of a part to the archive under the entry name,
    // replacing an entry of that name. 0 when added, 1 when not (no archive,
    // or the archive refused it: logged).
    int savePart(zip_t* archive, std::string text, const char* entryName);

    // The part writers: 0 when the part was stored, 1 when not.
    int writeOfdXml(zip_t* archive);
    int writeDocumentXml(zip_t* archive);
    // One page's content part; its ID and the IDs of the header and footer
    // objects repeated on it are the ones Document.xml counts.
    int writePage(zip_t* archive, const int& pageIndex);
    // The content parts of every page, in page order: made and deflated side
    // by side on the part threads, added to the archive in order. The number
    // of pages not stored.
    int writePages(zip_t* archive);
    int writePublicRes(zip_t* archive);
    int writeDocumentRes(zip_t* archive);
    int writeAttachments(zip_t* archive);
    // The page parts of the engineering objects, their index and the
    // extensions part that names the page parts: the number of parts not stored.
    int writeEngineeringObjects(zip_t* archive);
    // The custom-tag index and the tag document: the number of parts not stored.
    int writeCustomTags(zip_t* archive);

    // The archive, made on the first call (from any thread; the others wait
    // for it) when the job owns it: null, logged once, when it cannot be.
    zip_t* archive();

    std::mutex zipMutex;
    std::unique_ptr<OFDRoot> root;
    LayoutResult* layoutResult = nullptr;
    // Null until archive() made it, when it could not be, and once closed.
    zip_t* zip = nullptr;
    std::string templatePath;
    std::string dataPath;

  private:
    // One part: a root element (in the OFD namespace) that fill completes,
    // stored under the entry name. 0 when stored, 1 when not.
    int writePart(zip_t* archive, const char* rootName, const std::string& entryName,
                  const std::function<void(XmlElement rootElement)>& fill);
    // One font resource per font that text used; with embedding, one subset task each.
    void registerFonts();
    // Writes every XML part in the package's order; the number of failures.
    int writeParts();
    // Adds the page's part to the archive; a worker makes it. 1 when not added.
    int queuePage(zip_t* archive, int pageIndex);
    // Adds the source (null: not made) under the entry name, replacing an
    // entry of that name; 1, logged, when not added. Call with zipMutex held.
    int addPart(zip_t* archive, const char* entryName, zip_source_t* source);
    PartDeflater& partDeflater();

    // The job opens the archive: unless it was closed, it is discarded at
    // the end so that no partial output is ever written.
    bool ownsArchive = false;
    std::string outputPath;
    std::once_flag archiveOpened;
    // Made with the first part; destroyed once every part handed to it is
    // made and deflated: when the parts are written, or with the job.
    std::unique_ptr<PartDeflater> deflater;
};
