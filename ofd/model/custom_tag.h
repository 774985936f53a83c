// Custom tags: the semantic structure of a document (title, addressee, body
// of an official document) as a tree of tag records, each holding references
// to the text objects drawn inside its element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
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

    // Appends the record (ownership passes) as the last nested record, in
    // constant time. Under a record at MAX_TAG_LEVELS it goes after that
    // record instead, as the last nested record of its parent, so that no
    // record lies deeper: false then.
    bool appendChild(CustomTagNode* child);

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
    CustomTagNode* parent = nullptr;     // not owned: the record it is nested in, if any
    int level = 0;                       // 0 for the root record
};

// Records nest at most this deep below the root record: the tag document
// holds each in the one it is nested in, with its references below it, so
// deeper ones would make it too deep for a reader (see xml_writer.h).
inline constexpr int MAX_TAG_LEVELS = 100;

// Bytes of the distinct tag names of one document: a reader keeps every
// distinct element name of a part once, in a table whose size it bounds
// (libxml2 refuses a part whose names pass about 20 MB).
inline constexpr size_t MAX_TAG_NAME_TOTAL_BYTES = 8000000;

// The distinct names of a document's tag records, within that bound.
class TagNameTally {
  public:
    // True when the name was taken before, or fits within the bound and is
    // taken now.
    bool admit(const std::string& name);

    bool warned = false;  // set by whoever reports the first name refused

  private:
    std::unordered_set<std::string> names;
    size_t bytes = 0;
};
