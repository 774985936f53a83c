// Backgrounds: the element's background colour as one filled path.
#include "ofd/builders.h"

#include "layout/dom.h"
#include "ofd/ofd_root.h"

void drawBackground(DOMNode*, OFDRoot*, PlacementInfo&) {}
