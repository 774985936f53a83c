// The render walk: visits the laid-out flexbox tree once, in document order,
// and turns each element into placed page objects and document records.
#pragma once

#include <yoga/Yoga.h>

#include "ofd/model/pagination.h"

struct DOMNode;
class OFDRoot;

// Renders the node and its subtree (null accepted).
void renderTree(YGNodeRef node, OFDRoot* root);

// One element: its absolute box, its page, its builder and its destinations.
void renderNode(YGNodeRef node, OFDRoot* root, PlacementInfo& placement);

// renderNode on the node and every descendant, all with one placement record
// (header and footer content).
void renderSubtree(YGNodeRef node, OFDRoot* root, PlacementInfo& placement);

// The html element: page margins from its padding, and font embedding.
void applyPageSettings(YGNodeRef htmlNode, OFDRoot* root, DOMNode* html);

// One meta element into the document information.
void applyMetaElement(const DOMNode* meta, OFDRoot* root);

// The element's own border widths ("border", else the single sides).
void readBorderWidths(DOMNode* node);

// The "hide" list of a header (or footer) into the page indices it skips.
void parseHideList(const DOMNode* node, OFDRoot* root, bool header);

// Debugging aid: logs the laid-out tree at LOG_DEBUG, one line per node.
void dumpLayoutTree(YGNodeRef node, int depth);
