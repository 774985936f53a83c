// Engineering objects: object elements listed with their page parts.
#include "ofd/builders.h"

#include "layout/dom.h"
#include "ofd/ofd_root.h"

int buildEngineeringObject(DOMNode*, OFDRoot*, const PlacementInfo&) {
    return 0;
}
