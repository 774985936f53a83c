// The document outline: the tree of bookmarks a reader shows beside the
// pages, one item per element with an "outline" attribute, nested as the
// elements nest. Data-driven documents make tens of thousands of items, so the
// tree is appended to, written and freed without recursion and in linear time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ofd/xml/xml_writer.h"

class OutlineObject {
  public:
    OutlineObject() = default;
    // Frees the nested items and the siblings after this one, without recursion.
    ~OutlineObject();
    OutlineObject(const OutlineObject&) = delete;
    OutlineObject& operator=(const OutlineObject&) = delete;

    OutlineObject* firstChild = nullptr;   // owned
    OutlineObject* nextSibling = nullptr;  // owned
    OutlineObject* lastChild = nullptr;    // not owned: the end of the firstChild chain
    OutlineObject* parent = nullptr;       // not owned: the item it is nested in, if any
    int level = 1;                         // 1 for a top-level item

    std::string title;  // the "outline" attribute's value, as written
    float left = 0;     // the element's place on its page
    float top = 0;
    int pageId = 0;  // 0: the item has no destination (written without Actions)
};

// Items nest at most this deep: the Document part holds each item in the one
// it is nested in, with its destination below it, so deeper ones would make
// the part too deep for a reader (see xml_writer.h).
inline constexpr int MAX_OUTLINE_LEVELS = 100;

// Makes child the last nested item of parent (which takes it). Under an item
// at MAX_OUTLINE_LEVELS it goes after that item instead, as the last nested
// item of its parent, so that no item lies deeper: false then.
bool appendOutlineChild(OutlineObject* parent, OutlineObject* child);

// Writes the items and everything nested in them under parent (the
// "Outlines" element): one "OutlineElem" per item with its Title (also an
// empty one: the attribute is required), its destination as a Goto action
// when it has one, then its nested items.
void generateOutlineXML(XmlElement parent,
                        const std::vector<std::unique_ptr<OutlineObject>>& items);
