// Attachments: embed elements add files to the document.
#include "ofd/builders.h"

#include "layout/dom.h"
#include "ofd/ofd_root.h"

void buildAttachment(DOMNode*, OFDRoot*) {}
