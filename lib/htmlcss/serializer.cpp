/*
 * Writes an element and everything under it as markup text. serializeElement walks the subtree in
 * document order with a single node pointer instead of recursion, writing start tags on the way
 * down and end tags while climbing back up. The helpers decide which elements have no end tag,
 * whose text goes out unescaped, and how text and attribute values are escaped.
 */
#include <new>
#include <string>

#include "htmlcss/document.h"

namespace htmlcss {

namespace {

// Only elements in the HTML namespace count as void; an element of another namespace with one of
// these names still gets an end tag.
bool isVoidElement(const Node& element) {
    if (element.ns != Namespace::Html) return false;
    static constexpr std::string_view names[] = {
        "area", "base",  "basefont", "bgsound", "br",   "col",   "embed",  "frame", "hr",
        "img",  "input", "keygen",   "link",    "meta", "param", "source", "track", "wbr"};
    for (std::string_view name : names) {
        if (element.name == name) return true;
    }
    return false;
}

// Text inside these HTML elements is written as it stands.
bool holdsRawText(const Node* parent) {
    if (parent == nullptr || !parent->isElement() || parent->ns != Namespace::Html) return false;
    static constexpr std::string_view names[] = {"style",   "script",   "xmp",       "iframe",
                                                 "noembed", "noframes", "plaintext", "noscript"};
    for (std::string_view name : names) {
        if (parent->name == name) return true;
    }
    return false;
}

// Ampersands and angle brackets are always escaped; the double quote is escaped only in attribute
// values, which appendStartTag always wraps in double quotes.
void appendEscaped(std::string& out, std::string_view text, bool attribute) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"' && attribute) {
            out += "&quot;";
        } else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
            out += "&#160;";  // readable by HTML and XML parsers alike
            ++i;
        } else {
            out += c;
        }
    }
}

// Every attribute is written as name="value", an empty value included, and the tag uses localName,
// not name.
void appendStartTag(std::string& out, const Node& element) {
    out += '<';
    out += element.localName;
    for (const Attribute& attribute : element.attributes) {
        out += ' ';
        out += attribute.name;
        out += "=\"";
        appendEscaped(out, attribute.value, true);
        out += '"';
    }
    out += '>';
}

void appendEndTag(std::string& out, const Node& element) {
    if (isVoidElement(element)) return;
    out += "</";
    out += element.localName;
    out += '>';
}

}  // namespace

std::string serializeElement(const Node& element) try {
    std::string out;
    appendStartTag(out, element);
    // A void element is written as its start tag alone, whatever children it holds.
    if (isVoidElement(element)) return out;
    const Node* node = element.firstChild;
    while (node != nullptr) {
        bool descend = false;
        switch (node->kind) {
            case NodeKind::Element:
                appendStartTag(out, *node);
                // An element with nothing inside is closed at once; appendEndTag writes nothing
                // for a void one.
                descend = !isVoidElement(*node) && node->firstChild != nullptr;
                if (!descend) appendEndTag(out, *node);
                break;
            case NodeKind::Text:
                if (holdsRawText(node->parent)) {
                    out += node->data;
                } else {
                    appendEscaped(out, node->data, false);
                }
                break;
            case NodeKind::Comment:
                out += "<!--";
                out += node->data;
                out += "-->";
                break;
            case NodeKind::Document:
                break;
        }
        if (descend) {
            node = node->firstChild;
            continue;
        }
        // Climb while closing the elements whose last child is done.
        while (node != &element && node->nextSibling == nullptr) {
            node = node->parent;
            if (node != &element) appendEndTag(out, *node);
        }
        // For div > (p > b > text, i): after the text the climb writes </b> and </p> and stops at
        // p, whose next sibling is i; after i it reaches div and stops, and the final appendEndTag
        // writes </div>.
        if (node == &element) break;
        node = node->nextSibling;
    }
    appendEndTag(out, element);
    return out;
} catch (const std::bad_alloc&) {
    // An allocation failure anywhere in the walk drops the partial output, so an empty string is
    // the only sign of it.
    return {};
}

}  // namespace htmlcss
