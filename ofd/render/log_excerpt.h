// Elements of the document shown in a log line.
#pragma once

#include <string>

#include "base/log_excerpt.h"

struct DOMNode;

// The element for a log line, as "<div id="x">": the id only when it has
// one, an element the parser does not know by its number. A text node names
// the element it is in.
std::string describeElement(const DOMNode* node);
