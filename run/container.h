// The conversion job: one instance turns one template and one data file into
// one OFD package. It owns the output archive, the mutex that guards it while
// the loader's workers add to it, the package record and the layout result.
// The archive is made on first need, when something is stored in it: a run
// that fails before that leaves no file behind.
// The part writers are its operations (PackageWriter); each builds one XML
// part of the document model and stores it in the archive it is given.
#pragma once

#include <zip.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "ofd/model/ofd_root.h"
#include "ofd/parts/package_writer.h"

struct LayoutResult;

class OFDContainer : public PackageWriter {
  public:
    // A job for the output path; its archive (created and truncated) is made
    // on first need.
    OFDContainer(std::string templatePath, std::string dataPath, std::string outputPath);
    // Writers over an archive that is already open and a package record that
    // is already built, without the template and layout stages. The archive
    // stays the caller's to close or discard.
    OFDContainer(zip_t* archive, std::unique_ptr<OFDRoot> root);
    ~OFDContainer() override;
    OFDContainer(const OFDContainer&) = delete;
    OFDContainer& operator=(const OFDContainer&) = delete;

    // Renders the template with the data (or, without the template engine,
    // reads the template file as HTML) and builds the package. 0 when the
    // package was written; otherwise nothing is written and the reason logged.
    int run(bool useTemplateEngine);
    // Lays the HTML out, renders it, waits for every resource and writes the
    // package. The text is taken whole, a NUL character included.
    int build(std::string_view html);

    // The archive, made on the first call (from any thread; the others wait
    // for it) when the job owns it: null, logged once, when it cannot be.
    zip_t* archive();

    LayoutResult* layoutResult = nullptr;
    // Null until archive() made it, when it could not be, and once closed.
    zip_t* zip = nullptr;
    std::string templatePath;
    std::string dataPath;

  private:
    // One font resource per font that text used; with embedding, one subset
    // task each. False, logged, when a font's name cannot be written.
    bool registerFonts();
    // Writes every XML part in the package's order; the number of failures.
    int writeParts();
    // The job opens the archive: unless it was closed, it is discarded at
    // the end so that no partial output is ever written.
    bool ownsArchive = false;
    std::string outputPath;
    std::once_flag archiveOpened;
};
