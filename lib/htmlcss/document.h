// A parsed HTML document with its CSS.
//
// The HTML is parsed with gumbo (HTML5 tree building) and copied into nodes of
// our own; the style sheets of its "style" elements and its "style" attributes
// are parsed on the way, in document order, together with a built-in sheet
// given by the caller; the declarations of each element are then resolved on
// request through the cascade.
//
// Like browsers' HTML parsers, the tree is capped in depth: an element that
// would lie deeper than MAX_TREE_DEPTH (the "html" element lies at depth 1) is
// attached to its ancestor at that depth instead, after the children that
// ancestor already has. Nodes thus lie at most one level below
// MAX_TREE_DEPTH and never have children there, and everything that walks the
// tree, here or in the caller, has bounded depth.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "htmlcss/cascade.h"
#include "htmlcss/css_parser.h"
#include "htmlcss/node.h"
#include "htmlcss/properties.h"
#include "htmlcss/tags.h"

namespace htmlcss {

inline constexpr uint32_t MAX_TREE_DEPTH = 512;

enum class ParseStatus : uint8_t {
    Ok,
    OutOfMemory,   // the document is left empty
    ParserFailed,  // the HTML parser gave no document; the document is left empty
    ElementLimit,  // more elements than ParseLimits::maxElements; the document is left empty
    MemoryLimit,   // more memory than ParseLimits::maxBytes; the document is left empty
};

// Bounds of one parse, checked while the HTML is parsed: a few bytes of HTML
// can make a great many elements (every formatting element left open is made
// again in each block that follows).
struct ParseLimits {
    // Elements the HTML parser makes (the tree holds at most these).
    size_t maxElements = SIZE_MAX;
    // Bytes the HTML parser's own tree may take beyond four times the text,
    // and bytes the attributes of the document's elements may take.
    size_t maxBytes = SIZE_MAX;
};

class Document {
  public:
    Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Parses the HTML text (UTF-8) once. The built-in sheet is parsed first,
    // so its custom property names are numbered before the document's.
    // Long texts are taken out of the HTML while gumbo parses it (see
    // text_takeout.h); takeOutTexts false parses it as written, which gives
    // the same tree, more slowly (the tests compare the two).
    ParseStatus parse(std::string_view html, std::string_view builtInSheet,
                      bool takeOutTexts = true);

    // The bounds of the next parse (none by default).
    void setLimits(const ParseLimits& bounds) { limits = bounds; }

    // The document node; its children are the top-level nodes ("html" and
    // any comments around it).
    const Node& root() const { return rootNode; }

    // The winning declaration of each property set on the element, in
    // ascending property number.
    // Leaves out empty when memory runs out.
    void resolveDeclarations(const Node& element, std::vector<const Declaration*>& out) const;

    // Name of an element number or property number handed out for this document.
    std::string_view tagName(uint32_t number) const { return tags.nameOf(number); }
    std::string_view propertyName(uint32_t number) const { return properties.nameOf(number); }

    size_t nodeCount() const { return nodeTotal; }
    // How many texts the tree was built with taken out (0 when the HTML was
    // parsed as written).
    size_t takenOutTexts() const { return textsTakenOut; }

  private:
    void reset();
    Node& newNode();

    // Nodes live in chunks so that their addresses never change.
    static constexpr size_t NODES_PER_CHUNK = 512;
    Node rootNode;
    std::vector<std::unique_ptr<Node[]>> nodeChunks;
    size_t nodeTotal = 0;
    size_t textsTakenOut = 0;
    ParseLimits limits;
    TagRegistry tags;
    PropertyRegistry properties;
    std::unordered_map<std::string, std::vector<Declaration>> inlineStyles;  // by attribute text
    std::deque<StyleSheet> sheets;  // the built-in sheet first, then the document's in order
    Cascade cascade;
    friend class TreeBuilder;
};

// The element and its subtree as HTML text: start tag, content, end tag.
// Elements of SVG and MathML keep the case of their names and attributes
// ("linearGradient", "viewBox"); text is escaped so that the result also
// reads as XML ("&amp;", "&lt;", "&gt;", "&#160;", and "&quot;" in attributes).
// Empty when memory runs out.
std::string serializeElement(const Node& element);

}  // namespace htmlcss
