// Turns the rendered HTML of a run into the node tree: elements with their
// attributes and resolved CSS declarations, non-blank text, inline "svg" as
// text, and the "pagenum" / "pagecount" placeholders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "layout/dom.h"

// Applied under the document's own CSS: page headers and footers lie out of
// the flow, across the whole width.
inline constexpr char DEFAULT_STYLE_SHEET[] = "header,footer{position: absolute;width:100%}";

// Status of collectValueToken.
inline constexpr int VALUE_TOKEN_OK = 0;
inline constexpr int VALUE_TOKEN_NO_MEMORY = 2;

// What the attributes and declarations of one element may take on average,
// in bytes: a document of maxElements elements may spend that many times this
// on them (a style sheet can give every element any number of declarations).
inline constexpr uint64_t ELEMENT_DATA_BYTES = 1024;

// Parses the HTML text (length bytes, UTF-8) into a new tree whose root has
// type TAG_DOCUMENT; the caller owns it (freeDOMTree). A document of more than
// maxElements elements, or whose elements' attributes and declarations take
// more than maxElements times ELEMENT_DATA_BYTES, is refused while it is
// parsed: logged, null. On a failure it cannot recover from it logs it and
// ends the process with status 1.
DOMNode* parseHTML(const char* html, size_t length, uint64_t maxElements = UINT64_MAX);

// Adds one piece of a serialised declaration value to the list: empty pieces,
// a lone ":" and separators (pieces starting with "," or a space) are dropped.
// VALUE_TOKEN_NO_MEMORY when the token cannot be stored.
int collectValueToken(const char* piece, size_t length, TokenList* list);

// Elements left out of the tree with everything inside them: base, basefont,
// bgsound, link, noframes, script, style, template.
bool isSkippedTag(uintptr_t tag);
