#include "ofd/container.h"

#include "ofd/layout_pipeline.h"

#include <utility>

OFDContainer::OFDContainer(zip_t* archive, std::unique_ptr<OFDRoot> root)
    : root(std::move(root)), zip(archive) {}

OFDContainer::~OFDContainer() {
    destroyLayoutResult(layoutResult);
    // Stops the loader's workers (letting them finish) before the archive goes.
    root.reset();
    if (ownsArchive && zip != nullptr) zip_discard(zip);
}
