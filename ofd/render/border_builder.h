// How the border builder reads a border value and turns a line style into a
// dash pattern (drawBorders itself is declared with the other builders).
#pragma once

#include <string>
#include <vector>

#include "layout/css_values.h"

struct TokenList;

// A border value ("border", "border-left" and so on) read by kind, whatever
// the order its parts are written in: the leading number is the width (a
// unit may follow it), a line-style keyword anywhere is the style, and what
// remains is the colour. "1px solid red", "solid 1px red" and
// "red 1px dashed" all read as CSS authors mean them.
struct BorderValue {
    float width = 0;    // 0 when the value gives no number ("thin" counts as none)
    std::string unit;   // the unit after the width, when there is one
    std::string style;  // lower case; empty when none is given (a solid line)
    Color color;        // opaque black unless the value names a colour
};
BorderValue parseBorderValue(const TokenList* tokens);

// "none" and "hidden" draw no line.
bool isHiddenStyle(const std::string& style);

// Appends the dash pattern of the style for a line of the given width:
// "dashed" 5w w, "dotted" w 2w; any other style appends nothing (solid).
void makeDashPattern(std::vector<float>& dashes, const std::string& style, float width);
