// Borders: up to four stroked side lines, or one outline of all sides.
#include "ofd/builders.h"

#include "layout/dom.h"
#include "ofd/ofd_root.h"

void drawBorders(DOMNode*, OFDRoot*, PlacementInfo&) {}
