// The layout pipeline: rendered HTML in, a laid-out and rendered document out.
#pragma once

#include <string_view>

#include "layout/layout_result.h"

class OFDRoot;

// Parses the HTML, builds the font chain, binds the flexbox tree, fixes the
// page size (creating the Document in root), lays the page out and runs the
// render walk. Null when the fonts or the page size cannot be had (logged);
// whatever was built is released then.
LayoutResult* runLayoutPipeline(std::string_view html, OFDRoot* root);

// Releases the font chain, the node tree and the flexbox tree; accepts null.
void destroyLayoutResult(LayoutResult* result);
