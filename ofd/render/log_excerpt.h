// Texts from the document shown in a log line.
#pragma once

#include <cstddef>
#include <string>

struct DOMNode;

// The start of the text for a log line: at most `characters` characters,
// "..." when there was more, control characters (a line break would split the
// line) and broken bytes shown as "?".
std::string logExcerpt(const std::string& text, size_t characters = 40);

// The element for a log line, as "<div id="x">": the id only when it has
// one, an element the parser does not know by its number. A text node names
// the element it is in.
std::string describeElement(const DOMNode* node);
