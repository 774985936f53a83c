// Images: img and image elements shown from a fetched picture.
#include "ofd/builders.h"

#include "layout/dom.h"
#include "ofd/ofd_root.h"

void buildImageObject(DOMNode*, OFDRoot*, PlacementInfo&) {}
