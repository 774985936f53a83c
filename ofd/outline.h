// The document outline: the tree of bookmarks a reader shows beside the
// pages, one item per element with an "outline" attribute, nested as the
// elements nest. Data-driven documents make tens of thousands of items, so the
// tree is appended to, written and freed without recursion and in linear time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ofd/xml_writer.h"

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

    std::string title;  // the "outline" attribute's value, as written
    float left = 0;     // the element's place on its page
    float top = 0;
    int pageId = 0;  // 0: the item has no destination (written without Actions)
};

// Makes child the last nested item of parent (which takes it).
void appendOutlineChild(OutlineObject* parent, OutlineObject* child);

// Writes the items and everything nested in them under parent (the
// "Outlines" element): one "OutlineElem" per item with its Title (also an
// empty one: the attribute is required), its destination as a Goto action
// when it has one, then its nested items.
void generateOutlineXML(XmlElement parent,
                        const std::vector<std::unique_ptr<OutlineObject>>& items);
