// The node tree every later stage works on: elements with their attributes and
// resolved CSS declarations, and text nodes with their measured lines.
//
// The records are plain structures: fields are read and written directly, lists
// are singly linked (newest first for attributes and declarations), strings are
// NUL-terminated heap copies owned by the record that points to them. The whole
// tree is freed once, with freeDOMTree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/box.h"
#include "layout/text_line.h"

struct LayoutResult;

// Element numbers the converter compares (the HTML parser's numbering).
enum HtmlTag : uintptr_t {
    TAG_DOCUMENT = 0,  // the root of the tree
    TAG_A = 6,
    TAG_AUDIO = 21,
    TAG_BASE = 23,
    TAG_BASEFONT = 24,
    TAG_BGSOUND = 27,
    TAG_BODY = 31,
    TAG_DIV = 51,
    TAG_EMBED = 55,
    TAG_FOOTER = 85,
    TAG_HEAD = 97,
    TAG_HEADER = 98,
    TAG_HTML = 101,
    TAG_IMAGE = 104,
    TAG_IMG = 105,
    TAG_LINK = 115,
    TAG_META = 124,
    TAG_NAV = 134,
    TAG_NOFRAMES = 138,
    TAG_OBJECT = 140,
    TAG_P = 145,
    TAG_PATH = 147,
    TAG_TEXT = 149,  // every text node (and the plaintext element)
    TAG_SCRIPT = 161,
    TAG_SPAN = 168,
    TAG_STYLE = 171,
    TAG_SVG = 175,
    TAG_TEMPLATE = 179,
    TAG_TITLE = 186,
    TAG_VIDEO = 193,
};

// Kinds of text node; TEXT_PLAIN and the kinds above it are measured
// (isMeasuredText).
enum TextFlags : int32_t {
    TEXT_TITLE = 0,  // text of a title element, and every element node
    TEXT_PLAIN = 8,
    PAGE_NUMBER = 16,
    PAGE_COUNT = 32,
    TEXT_TOC_ENTRY = 64,
};

struct DOMAttribute {
    char* name = nullptr;
    char* value = nullptr;  // "" for an attribute written without a value
    DOMAttribute* next = nullptr;
};

struct TokenList {
    int32_t count = 0;
    int32_t capacity = 0;
    char** tokens = nullptr;
};

struct StyleAttribute {
    char* name = nullptr;
    TokenList* values = nullptr;
    StyleAttribute* next = nullptr;
    uint32_t propertyId = 0;
};

struct DOMNode {
    uintptr_t type = 0;
    LayoutResult* layout = nullptr;
    char* text = nullptr;
    DOMAttribute* attributes = nullptr;
    StyleAttribute* styles = nullptr;
    DOMNode* parent = nullptr;
    DOMNode* firstChild = nullptr;
    DOMNode* nextSibling = nullptr;
    float borderWidths[4] = {0, 0, 0, 0};  // left, top, right, bottom
    Box box;
    std::vector<TextLine> lines;
    int32_t textFlags = 0;
    // The place of the node's glyph run in its layout's cache, when it has one.
    uint32_t glyphRunSlot = 0;
    // Last child, kept so that appending stays constant-time on wide nodes.
    DOMNode* lastChild = nullptr;

    // Replaces the text by a copy of length bytes, with trailing white space
    // removed; a length of 0 keeps the earlier text.
    void setText(const char* bytes, size_t length);
    // Puts a new attribute at the head of the list; an empty name adds nothing.
    void addAttribute(const char* name, size_t nameLength, const char* value, size_t valueLength);
};

// True for a text node that Yoga measures and whose text is drawn: plain text,
// page numbers and counts, table of contents entries; not a title's text, nor
// an element.
inline bool isMeasuredText(const DOMNode* node) {
    return node->textFlags >= TEXT_PLAIN;
}

// A new node of the given type, every other field empty; null (logged) when
// memory cannot be had.
DOMNode* createDOMNode(uintptr_t type);
void appendChild(DOMNode* parent, DOMNode* child);
void trimRight(char* text);

using StylePredicate = bool (*)(const StyleAttribute* style, const void* userValue);
// First declaration (from the head of the list) with at least one value token
// for which the predicate holds; with searchAncestors the parents are tried in turn.
TokenList* findStyleWhere(const DOMNode* node, bool searchAncestors, StylePredicate predicate,
                          const void* userValue);
bool matchStyleId(const StyleAttribute* style, const void* propertyId);  // points to uint32_t
bool matchStyleName(const StyleAttribute* style, const void* name);      // points to a C string
TokenList* findStyleById(const DOMNode* node, uint32_t propertyId, bool searchAncestors);
// findStyleById with searchAncestors for each of count properties at once:
// found[i] is the nearest declaration of propertyIds[i] (null when none). One
// walk up the tree serves them all, which counts in deep documents.
void findInheritedStyles(const DOMNode* node, const uint32_t* propertyIds, TokenList** found,
                         size_t count);
TokenList* findStyleByName(const DOMNode* node, const char* name, bool searchAncestors);
const char* findAttribute(const DOMNode* node, const char* name, bool searchAncestors);

// The first token of a declaration's values; null for no list or an empty one.
const char* firstToken(const TokenList* tokens);
// The leading decimal number of the first token (0 when the token does not
// start with one); fallback when there is no token.
float firstTokenNumber(const TokenList* tokens, float fallback);

// Token list building, for the parser and for tests.
TokenList* createTokenList();
// Appends a NUL-terminated copy of the bytes; false when memory cannot be had.
bool appendToken(TokenList* list, const char* bytes, size_t length);
// A declaration with copies of the name and tokens, put at the head of the
// node's list; null when memory cannot be had.
StyleAttribute* addStyle(DOMNode* node, const char* name, uint32_t propertyId,
                         const std::vector<const char*>& tokens);
// A declaration with a copy of the name that takes over the token list; null
// (and the list freed) when memory cannot be had.
StyleAttribute* addStyleList(DOMNode* node, const char* name, uint32_t propertyId,
                             TokenList* values);

void freeTokenList(TokenList* list);  // frees the tokens; not the list record
void freeDOMTree(DOMNode* node);
