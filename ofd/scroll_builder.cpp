// Scroll blocks: an element with an "overflow" style collects its descendants' objects.
#include "ofd/builders.h"

#include "layout/dom.h"
#include "ofd/ofd_root.h"

void buildScrollContainer(DOMNode*, OFDRoot*, PlacementInfo&) {}
