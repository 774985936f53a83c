// Audio and video: sound and movie resources and the links that play them.
#include "ofd/builders.h"

#include "layout/dom.h"
#include "ofd/ofd_root.h"

int buildMediaObject(DOMNode*, OFDRoot*) {
    return 0;
}
