#include "ofd/container.h"

#include "ofd/layout_pipeline.h"

#include <utility>

OFDContainer::OFDContainer(zip_t* archive, std::unique_ptr<OFDRoot> root)
    : root(std::move(root)), zip(archive) {}

OFDContainer::~OFDContainer() {
    // The part threads end first: parts still being made read the document.
    deflater.reset();
    destroyLayoutResult(layoutResult);
    // Stops the loader's workers (letting them finish) before the archive goes.
    root.reset();
    if (ownsArchive && zip != nullptr) zip_discard(zip);
}
