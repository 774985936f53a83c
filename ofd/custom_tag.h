// Custom tags: the semantic structure of a document (title, addressee, body
// of an official document) as a tree of tag records, each holding references
// to the text objects drawn inside its element.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The namespace of the tag schema of official documents (the tag document's
// elements are in it; the custom-tag index names it).
inline constexpr const char* CUSTOM_TAG_NAMESPACE = "http://www.ofdspec.org/eGovDoc/2013";

struct CustomTagNode {
    explicit CustomTagNode(std::string name);
    // Deletes the nested records and the records after this one at its level,
    // without recursion, in time linear in their number.
    ~CustomTagNode();
    CustomTagNode(const CustomTagNode&) = delete;
    CustomTagNode& operator=(const CustomTagNode&) = delete;

    // Appends the record (ownership passes) as the last nested record, in constant time.
    void appendChild(CustomTagNode* child);

    // A reference: object ID in the high half, page ID in the low half. A
    // page ID of 0 means the object's page is found when the tags are written
    // (header and footer content, objects inside scroll blocks).
    static uint64_t packRef(int objectId, int pageId);
    static int refObjectId(uint64_t ref) { return static_cast<int>(ref >> 32); }
    static int refPageId(uint64_t ref) { return static_cast<int>(ref & 0xffffffffu); }

    std::string name;
    std::vector<uint64_t> refs;
    CustomTagNode* firstChild = nullptr;
    CustomTagNode* nextSibling = nullptr;
    CustomTagNode* lastChild = nullptr;  // not owned
};
