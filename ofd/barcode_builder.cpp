// Barcodes: an element with a "barcode" attribute draws its symbol.
#include "ofd/builders.h"

#include "layout/dom.h"
#include "ofd/ofd_root.h"

void buildBarcode(DOMNode*, OFDRoot*, PlacementInfo&) {}
