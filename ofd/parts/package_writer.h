// The part writers: each builds one XML part of the package from the package
// record and stores it in the archive it is given. Parts are made and
// deflated on the run's worker threads and added in the order they are
// handed over. The conversion job (run/container.h) writes its package
// through them; a record already built can be written on its own too.
#pragma once

#include <zip.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "ofd/archive/package_budget.h"
#include "ofd/archive/part_deflater.h"
#include "ofd/model/ofd_root.h"
#include "ofd/xml/xml_writer.h"

class PackageWriter {
  public:
    // Writers of the record's parts (null: the parts are written empty).
    explicit PackageWriter(std::unique_ptr<OFDRoot> root);
    virtual ~PackageWriter();
    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;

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
    // The document resource part and the media held in memory that it lists:
    // the number of them not stored.
    int writeDocumentRes(zip_t* archive);
    int writeAttachments(zip_t* archive);
    // The page parts of the engineering objects, their index and the
    // extensions part that names the page parts: the number of parts not stored.
    int writeEngineeringObjects(zip_t* archive);
    // The custom-tag index and the tag document: the number of parts not stored.
    int writeCustomTags(zip_t* archive);

    // Guards the archive while the loader's workers add to it.
    std::mutex zipMutex;
    std::unique_ptr<OFDRoot> root;

  protected:
    // Waits until every part handed over is made and deflated, and ends the
    // part threads: then nothing reads the record any more.
    void finishParts();

    // The bytes of the parts written, before compression, against the run's
    // limit (none unless set); past it no more parts are made.
    PackageBudget packageBytes;

  private:
    // One part: a root element (in the OFD namespace) that fill completes,
    // stored under the entry name. 0 when stored, 1 when not.
    int writePart(zip_t* archive, const char* rootName, const std::string& entryName,
                  const std::function<void(XmlElement rootElement)>& fill);
    // Adds the page's part to the archive; a worker makes it. 1 when not added.
    int queuePage(zip_t* archive, int pageIndex);
    // Adds the source (null: not made) under the entry name, replacing an
    // entry of that name; 1, logged, when not added. Call with zipMutex held.
    int addPart(zip_t* archive, const char* entryName, zip_source_t* source);
    PartDeflater& partDeflater();

    // Made with the first part; destroyed once every part handed to it is
    // made and deflated: by finishParts, or with the writer.
    std::unique_ptr<PartDeflater> deflater;
};
