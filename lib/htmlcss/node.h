// One node of a parsed document. Nodes are owned by their Document and live as
// long as it; the links between them are plain pointers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "htmlcss/declaration.h"

namespace htmlcss {

enum class NodeKind : uint8_t { Document, Element, Text, Comment };
enum class Namespace : uint8_t { Html, Svg, MathMl };

// A 256-bit Bloom filter of the ids, classes and names of an element's
// ancestors: selectors that need an ancestor the filter surely lacks are
// rejected without walking up the tree.
struct AncestorFilter {
    uint64_t bits[4] = {0, 0, 0, 0};

    void add(uint64_t hash) {
        bits[(hash >> 6) & 3] |= uint64_t{1} << (hash & 63);
        bits[(hash >> 14) & 3] |= uint64_t{1} << ((hash >> 8) & 63);
    }
    bool mayContain(uint64_t hash) const {
        return (bits[(hash >> 6) & 3] & (uint64_t{1} << (hash & 63))) != 0 &&
               (bits[(hash >> 14) & 3] & (uint64_t{1} << ((hash >> 8) & 63))) != 0;
    }
};

// Hash of an id ('#'), class ('.') or element name ('t') for the filter.
inline uint64_t selectorHash(char kind, std::string_view text) {
    uint64_t hash = 14695981039346656037ull ^ static_cast<unsigned char>(kind);
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash ^ (hash >> 29);
}

struct Attribute {
    std::string name;   // qualified name: "class", "viewBox", "xlink:href"
    std::string value;  // "" for an attribute written without a value
};

struct Node {
    NodeKind kind = NodeKind::Document;
    Namespace ns = Namespace::Html;
    uint32_t tag = 0;    // element number (see tags.h); 0 for other nodes
    uint32_t depth = 0;  // 0 for the document, 1 for its children, ...
    // Element position among the parent's element children, from 1, in all
    // elements and among those of the same name; and the same counted from
    // the last child.
    uint32_t elementIndex = 0;
    uint32_t typeIndex = 0;
    uint32_t elementIndexFromEnd = 0;
    uint32_t typeIndexFromEnd = 0;
    std::string name;                   // element name in lower case
    std::string localName;              // element name as serialised ("linearGradient" in SVG)
    std::string data;                   // text of a text node or comment
    std::vector<Attribute> attributes;  // in source order

    // Selector matching helpers, filled once the attributes are final.
    std::string_view id;
    std::vector<std::string_view> classes;
    // Declarations of the element's "style" attribute, in source order (held
    // by the document, shared by elements with the same attribute text).
    const std::vector<Declaration>* inlineStyle = nullptr;
    AncestorFilter ancestors;

    Node* parent = nullptr;
    Node* firstChild = nullptr;
    Node* lastChild = nullptr;
    Node* previousSibling = nullptr;
    Node* nextSibling = nullptr;

    bool isElement() const { return kind == NodeKind::Element; }
    // The attribute of that exact (qualified) name, or null.
    const Attribute* attribute(std::string_view attributeName) const;
    // Concatenated text of the node (a text node's data, or all text below an element).
    std::string textContent() const;
    const Node* parentElement() const {
        return parent != nullptr && parent->isElement() ? parent : nullptr;
    }
    const Node* previousElementSibling() const;
};

}  // namespace htmlcss
