#include "run/container.h"

#include "base/logger.h"
#include "ofd/archive/output_archive.h"
#include "run/layout_pipeline.h"

#include <utility>

OFDContainer::OFDContainer(zip_t* archive, std::unique_ptr<OFDRoot> root)
    : PackageWriter(std::move(root)), zip(archive) {}

OFDContainer::~OFDContainer() {
    // The part threads end first: parts still being made read the document.
    finishParts();
    destroyLayoutResult(layoutResult);
    // Stops the loader's workers (letting them finish) before the archive goes.
    root.reset();
    if (ownsArchive && zip != nullptr) zip_discard(zip);
}

zip_t* OFDContainer::archive() {
    if (!ownsArchive) return zip;
    std::call_once(archiveOpened, [this] {
        // Nothing reaches the output path before the archive is closed: it
        // is written beside it under a temporary name and renamed into place.
        std::string why;
        zip = openOutputArchive(outputPath, why);
        if (zip == nullptr) logErrorFormat("Error creating ZIP file: %s", why.c_str());
    });
    return zip;
}
