// Inline SVG: a raster picture made in memory, or one path object per shape.
#include "ofd/builders.h"

#include "layout/dom.h"
#include "ofd/ofd_root.h"

void buildSvg(DOMNode*, OFDRoot*, PlacementInfo&) {}
