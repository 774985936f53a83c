// Reading SVG text into an Image.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "svg/image.h"

namespace svg {

struct ParseResult {
    Image image;
    std::string error;  // empty when the text was read
    // The XML library could not be opened (error says why): no text can be
    // read, whatever it is.
    bool parserMissing = false;
    // The kinds of SVG element (their local names) the drawing leaves out
    // (text, image, use, clipPath, ...), each once, in name order. Those
    // whose absence changes nothing drawn (title, desc, metadata) are not
    // named, nor are gradients and their stops, which paint; nor elements of
    // another vocabulary (an editor's own), which no SVG reader draws.
    std::set<std::string> leftOut;
    bool ok() const { return error.empty(); }
};

// Parses SVG text: the root element must be "svg"; elements are matched by
// their local name, whatever their namespace. Nothing outside the text is
// ever read: no DTD is loaded, no external entity is fetched or expanded and
// nothing goes to the network. Text that is not well-formed XML gives an
// error and no shapes. Text, images, markers, clip paths, masks, patterns
// and symbols are left out (leftOut names them); gradients paint with their
// first stop.
ParseResult parse(std::string_view text);

}  // namespace svg
