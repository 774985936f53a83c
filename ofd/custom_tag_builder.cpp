// Custom tags: tagged elements and the text objects they hold.
#include "ofd/builders.h"

#include "layout/dom.h"
#include "ofd/ofd_root.h"

void applyCustomTag(DOMNode*, OFDRoot*, const PlacementInfo&, int) {}
