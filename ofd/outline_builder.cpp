// Outline: elements with an "outline" attribute become document bookmarks.
#include "ofd/builders.h"

#include "layout/dom.h"
#include "ofd/ofd_root.h"

void buildNav(DOMNode*, OFDRoot*) {}

void buildOutlineItem(DOMNode*, OFDRoot*, const PlacementInfo&) {}
