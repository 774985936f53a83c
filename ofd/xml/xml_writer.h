// The writer of the package's XML parts: elements and attributes are appended
// straight to the part's text as they are made, in the form an indented
// libxml2 save gives (declaration line, two blanks per level, "<a/>" for an
// empty element, "<a>text</a>" for one with text, the same escaping), without
// a tree in between. Pages are written on several threads at once; a tree
// costs several allocations per attribute, the text only its growth.
//
// The writers keep the shape tree code has: createChild returns a handle to
// the new element, addProperty adds an attribute to it. Since the text is
// written in order, an attribute can only be added while its element has no
// child yet, and an element can only get children while it is open (making a
// child of an element closes the elements below it first). Anything else would
// change the document: it is refused, logged as an error, and marks the
// writer failed, so the part is never stored in a wrong form.
//
// Readers parse the parts with libxml2's default limits: it refuses elements
// nested deeper than 256, a text or attribute value longer than 10,000,000
// bytes and a name longer than 50,000 bytes, and documents made to pass them
// could not be opened anywhere. The writer keeps within the bounds below.
// An element deeper than MAX_XML_DEPTH is refused like one out of order (the
// builders nest what the document nests less deeply than that), an element
// whose name is longer than MAX_XML_NAME_BYTES is left out like one with an
// invalid name, and a value longer than MAX_XML_VALUE_BYTES as written is
// left out (an attribute the schema requires is written empty) with an error
// in the log. A page object one of whose values was left out is left out as
// a whole (see mark and rollBack): it would draw something else. A part of
// more than 8,000,000 bytes ends in a run of blanks (see finish).
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class XmlWriter;

// Elements nested in one part, its root counted.
inline constexpr size_t MAX_XML_DEPTH = 200;
// Bytes of one text or attribute value, as written (escaped).
inline constexpr size_t MAX_XML_VALUE_BYTES = 8000000;
// Bytes of one element name, its prefix not counted.
inline constexpr size_t MAX_XML_NAME_BYTES = 1000;

// An element being written; a default one (equal to nullptr) is no element,
// as createChild returns when it cannot make one.
struct XmlElement {
    XmlElement() = default;
    XmlElement(std::nullptr_t) {}  // NOLINT: no element, as in tree code
    XmlElement(XmlWriter* writer, uint32_t depth, uint32_t serial)
        : writer(writer), depth(depth), serial(serial) {}

    XmlWriter* writer = nullptr;
    uint32_t depth = 0;   // 0 for the root
    uint32_t serial = 0;  // tells apart the elements that have held this depth

    bool operator==(std::nullptr_t) const { return writer == nullptr; }
    explicit operator bool() const { return writer != nullptr; }
};

// A namespace declared on the root element.
struct XmlNamespace {
    std::string_view prefix;
    std::string_view uri;
};

class XmlWriter {
  public:
    // A part whose root element is "<prefix>:<rootName>" ("<rootName>" for an
    // empty prefix), declaring the given namespaces in order; the root element
    // of the OFD parts is in the OFD namespace with prefix "ofd".
    explicit XmlWriter(std::string_view rootName);
    XmlWriter(std::string_view prefix, std::string_view rootName,
              std::initializer_list<XmlNamespace> namespaces);
    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;

    XmlElement root() { return {this, 0, 0}; }

    // A new element, last child of the parent, in the parent's namespace (or
    // in that of the given prefix) with the text as its content. See createChild.
    XmlElement child(XmlElement parent, std::string_view name, std::string_view text);
    XmlElement child(XmlElement parent, std::string_view prefix, std::string_view name,
                     std::string_view text);
    // The same, with the content appended to the string given to fill.
    template <typename Fill>
    requires std::invocable<Fill&, std::string&> XmlElement childWith(XmlElement parent,
                                                                      std::string_view name,
                                                                      Fill&& fill) {
        const XmlElement element = open(parent, {}, name);
        if (element) {
            fill(text);
            hasText = true;
        }
        return element;
    }

    // An attribute of the element; see addProperty.
    bool attribute(XmlElement element, std::string_view name, std::string_view value,
                   bool required);
    // The same, with the value appended to the string given to fill (numbers
    // are written so without a string of their own). Nothing appended is an
    // empty value, refused like one.
    template <typename Fill>
    requires std::invocable<Fill&, std::string&>
    bool attributeWith(XmlElement element, std::string_view name, Fill&& fill) {
        if (!startAttribute(element, name)) return false;
        const size_t start = out.size();
        fill(out);
        return endAttribute(start);
    }

    // Closes every open element and gives the part's text; false (the text
    // is then empty) when anything was refused as out of order. The writer
    // takes nothing more after it.
    bool finish(std::string& part);

    // True once something was refused as out of order.
    bool failed() const { return misused; }

    // A place in the part after the last child written so far of an open
    // element, to come back to when what is written next under it must go.
    struct Mark {
        const XmlWriter* writer = nullptr;  // none: the place could not be marked
        uint32_t depth = 0;
        uint32_t serial = 0;
        size_t size = 0;
        bool startOpen = false;
        bool hasText = false;
        size_t overlong = 0;
    };
    // Closes the elements below the given one (as its next child would) and
    // marks the place; a mark of an element not open is refused like a child
    // of it would be.
    Mark mark(XmlElement element);
    // Whether a value was left out for its length since the mark was taken.
    // The elements below the marked one are closed first (their texts are
    // only measured as they are written): call it when they are complete.
    bool overlongSince(const Mark& place);
    // Drops everything written after the mark; its element must still be open.
    void rollBack(const Mark& place);

  private:
    struct Open {
        std::string name;  // with its prefix
        size_t prefixLength = 0;
        uint32_t serial = 0;
    };

    XmlElement open(XmlElement parent, std::string_view prefix, std::string_view name);
    bool isOpen(XmlElement element) const;
    void closeAbove(uint32_t depth);
    void closeTop();
    void indent(size_t depth);
    bool startAttribute(XmlElement element, std::string_view name);
    bool endAttribute(size_t valueStart);
    void misuse(const char* what, std::string_view name);
    void refuse(const std::string& why);
    // Counts and logs a value of the innermost open element left out for its
    // length: what, then the name (of an attribute) are named in the message.
    void overlongValue(const char* what, std::string_view name, size_t bytes, bool required);

    std::string out;
    std::vector<Open> stack;  // entries past depth are kept for their storage
    size_t depth = 0;         // open elements; stack[depth - 1] is the innermost
    uint32_t nextSerial = 1;
    // The innermost element's start tag is not closed yet: attributes may follow.
    bool startOpen = true;
    // The innermost element has content: text, written when it is closed.
    bool hasText = false;
    std::string text;
    size_t attributeStart = 0;  // where the attribute being written begins
    bool misused = false;
    bool finished = false;
    size_t overlong = 0;  // values left out for their length
};

// A new element in the parent's namespace, appended as its last child, with
// the text as its content when the text is not empty (escaped on output,
// never read as markup, without what stripXmlForbidden removes). No element
// (== nullptr) when the parent is none ("Failed to create node: %s\n", an
// error) or when the name is not a valid XML name (logged as a warning: names
// can come from the document).
XmlElement createChild(XmlElement parent, std::string_view name, std::string_view text);

// createChild with the content appended by fill to the string it is given.
template <typename Fill>
requires std::invocable<Fill&, std::string&> XmlElement createChild(XmlElement parent,
                                                                    std::string_view name,
                                                                    Fill&& fill) {
    if (parent.writer == nullptr) return createChild(parent, name, std::string_view());
    return parent.writer->childWith(parent, name, fill);
}

// Adds the attribute (without namespace); the value loses what
// stripXmlForbidden removes. False, after logging "Invalid arguments to add
// property: %s\n", when the element is none or the name or the value is
// empty (also when nothing of the value is left).
bool addProperty(XmlElement node, std::string_view name, std::string_view value);

// addProperty with the value appended by fill; it must append text that
// needs no escaping to stay exactly as written (numbers); anything else is
// escaped and cleaned like any value.
template <typename Fill>
requires std::invocable<Fill&, std::string&>
bool addProperty(XmlElement node, std::string_view name, Fill&& fill) {
    if (node.writer == nullptr) return addProperty(node, name, std::string_view());
    return node.writer->attributeWith(node, name, fill);
}

// addProperty for an attribute the schema requires: an empty value is
// written as it is (Title="") instead of being refused.
bool addRequiredProperty(XmlElement node, std::string_view name, std::string_view value);

// Whether addProperty writes the value as it is given: something of it is
// left once what stripXmlForbidden removes is gone, and escaped it is within
// MAX_XML_VALUE_BYTES. (A required value that is not is written empty.)
bool isWritableAttributeValue(std::string_view value);
