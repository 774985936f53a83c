// Text measuring: shapes a text node's text, breaks it into lines at the
// available width and at every newline, and stores the lines in the node.
#pragma once

#include <yoga/Yoga.h>

// The Yoga measure function of every measured text node (textFlags above 7).
// Replaces the node's lines, records the glyphs used in the font record, and
// returns the size of the text block. Main thread only: the font faces are
// shared by every node and resized on each call.
YGSize measureText(YGNodeConstRef node, float width, YGMeasureMode widthMode, float height,
                   YGMeasureMode heightMode);
