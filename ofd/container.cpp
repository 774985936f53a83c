#include "ofd/container.h"

#include <utility>

OFDContainer::OFDContainer(zip_t* archive, std::unique_ptr<OFDRoot> root)
    : root(std::move(root)), zip(archive) {}

OFDContainer::~OFDContainer() {
    // The layout result is released here with the layout pipeline that makes
    // it; the package record goes with its owner.
    root.reset();
}
