/*
 * Builds and tears down the node tree that the header describes. Strings are copied with copyBytes
 * into malloc'd, NUL-terminated buffers and released with free, while records are made with
 * new(nothrow) and released with delete. A failed allocation leaves the tree as it was. Lookups
 * look at a node's own lists from the head, which holds the newest entry, and then optionally at
 * each parent in turn. freeDOMTree is the one call that releases a subtree.
 */
#include "layout/dom.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/logger.h"

namespace {

// Allocates length+1 bytes so the copy is always terminated; a length of 0 gives "" without
// reading bytes, so bytes may then be null. Returns null when malloc fails.
char* copyBytes(const char* bytes, size_t length) {
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy == nullptr) return nullptr;
    if (length > 0) std::memcpy(copy, bytes, length);
    copy[length] = 0;
    return copy;
}

// Frees the value strings, then the list record, then the name and the record; a null values list
// or name is tolerated.
void freeStyle(StyleAttribute* style) {
    if (style->values != nullptr) {
        freeTokenList(style->values);
        delete style->values;
    }
    std::free(style->name);
    delete style;
}

// Releases one node's own strings and lists only; children, siblings and layout are left to the
// caller.
void freeNode(DOMNode* node) {
    std::free(node->text);
    for (DOMAttribute* a = node->attributes; a != nullptr;) {
        DOMAttribute* next = a->next;
        std::free(a->name);
        std::free(a->value);
        delete a;
        a = next;
    }
    for (StyleAttribute* s = node->styles; s != nullptr;) {
        StyleAttribute* next = s->next;
        freeStyle(s);
        s = next;
    }
    delete node;
}

}  // namespace

DOMNode* createDOMNode(uintptr_t type) {
    auto* node = new (std::nothrow) DOMNode();
    if (node == nullptr) {
        logMessage(LOG_ERROR, "Failed to allocate memory for DOMNode");
        return nullptr;
    }
    node->type = type;
    return node;
}

void DOMNode::setText(const char* bytes, size_t length) {
    if (length == 0) return;
    // The copy is made before the old text is freed, so a failed allocation keeps the earlier
    // text. Bytes "ab  \n" with length 5 end up as "ab".
    char* copy = copyBytes(bytes, length);
    if (copy == nullptr) return;
    std::free(text);
    text = copy;
    trimRight(text);
}

void DOMNode::addAttribute(const char* name, size_t nameLength, const char* value,
                           size_t valueLength) {
    if (nameLength == 0) return;
    auto* attribute = new (std::nothrow) DOMAttribute();
    if (attribute == nullptr) return;
    attribute->name = copyBytes(name, nameLength);
    // A null value is copied with length 0, giving "" like an attribute written without a value.
    attribute->value = copyBytes(value, value == nullptr ? 0 : valueLength);
    // If either copy failed, the whole attribute is dropped and the list is unchanged.
    if (attribute->name == nullptr || attribute->value == nullptr) {
        std::free(attribute->name);
        std::free(attribute->value);
        delete attribute;
        return;
    }
    attribute->next = attributes;
    attributes = attribute;
}

void appendChild(DOMNode* parent, DOMNode* child) {
    if (parent == nullptr || child == nullptr) return;
    // Only the new child's parent and the parent's child links are written; the child's own
    // nextSibling is kept as it is.
    child->parent = parent;
    if (parent->firstChild == nullptr) {
        parent->firstChild = child;
    } else {
        DOMNode* last = parent->lastChild;
        if (last == nullptr) {  // children linked by hand: find the end once
            last = parent->firstChild;
            while (last->nextSibling != nullptr) last = last->nextSibling;
        }
        last->nextSibling = child;
    }
    parent->lastChild = child;
}

void trimRight(char* text) {
    if (text == nullptr) return;
    size_t length = std::strlen(text);
    // The cast to unsigned char keeps bytes above 127 from reaching isspace as negative values.
    while (length > 0 && std::isspace(static_cast<unsigned char>(text[length - 1])) != 0) {
        text[--length] = 0;
    }
}

TokenList* findStyleWhere(const DOMNode* node, bool searchAncestors, StylePredicate predicate,
                          const void* userValue) {
    for (; node != nullptr; node = node->parent) {
        for (StyleAttribute* s = node->styles; s != nullptr; s = s->next) {
            // Short-circuiting means the predicate only ever sees declarations with at least one
            // token.
            if (s->values != nullptr && s->values->count >= 1 && predicate(s, userValue)) {
                return s->values;
            }
        }
        if (!searchAncestors) break;
    }
    return nullptr;
}

bool matchStyleId(const StyleAttribute* style, const void* propertyId) {
    // The caller must pass a pointer to a uint32_t; findStyleById passes its own parameter's
    // address, which is valid for the whole call.
    return style->propertyId == *static_cast<const uint32_t*>(propertyId);
}

bool matchStyleName(const StyleAttribute* style, const void* name) {
    return style->name != nullptr && std::strcmp(style->name, static_cast<const char*>(name)) == 0;
}

TokenList* findStyleById(const DOMNode* node, uint32_t propertyId, bool searchAncestors) {
    return findStyleWhere(node, searchAncestors, &matchStyleId, &propertyId);
}

void findInheritedStyles(const DOMNode* node, const uint32_t* propertyIds, TokenList** found,
                         size_t count) {
    for (size_t i = 0; i < count; ++i) found[i] = nullptr;
    // Counts slots not yet filled, so the walk stops as soon as every property is found.
    size_t missing = count;
    for (; node != nullptr && missing > 0; node = node->parent) {
        for (StyleAttribute* s = node->styles; s != nullptr; s = s->next) {
            if (s->values == nullptr || s->values->count < 1) continue;
            for (size_t i = 0; i < count; ++i) {
                // A slot is set only while still null, so the nearest node wins and, within a
                // node, the head of its list wins. A property id listed twice fills both slots
                // from the same declaration.
                if (found[i] == nullptr && s->propertyId == propertyIds[i]) {
                    found[i] = s->values;
                    --missing;
                }
            }
        }
    }
}

TokenList* findStyleByName(const DOMNode* node, const char* name, bool searchAncestors) {
    // A null name is rejected here, before matchStyleName can reach strcmp.
    if (name == nullptr) return nullptr;
    return findStyleWhere(node, searchAncestors, &matchStyleName, name);
}

const char* findAttribute(const DOMNode* node, const char* name, bool searchAncestors) {
    if (name == nullptr) return nullptr;
    for (; node != nullptr; node = node->parent) {
        for (DOMAttribute* a = node->attributes; a != nullptr; a = a->next) {
            // The first match from the head, which is the most recently added attribute of that
            // name, is returned.
            if (std::strcmp(a->name, name) == 0) return a->value;
        }
        if (!searchAncestors) break;
    }
    return nullptr;
}

const char* firstToken(const TokenList* tokens) {
    return tokens != nullptr && tokens->count >= 1 ? tokens->tokens[0] : nullptr;
}

float firstTokenNumber(const TokenList* tokens, float fallback) {
    const char* token = firstToken(tokens);
    // strtof reads the leading number: "12.5mm" gives 12.5, and "abc" gives 0.
    return token != nullptr ? std::strtof(token, nullptr) : fallback;
}

TokenList* createTokenList() {
    return new (std::nothrow) TokenList();
}

bool appendToken(TokenList* list, const char* bytes, size_t length) {
    if (list == nullptr) return false;
    if (list->count == list->capacity) {
        // Capacity goes 0, 8, 16, 32 and so on. A failed realloc leaves the old array and count
        // intact.
        const int32_t capacity = list->capacity == 0 ? 8 : list->capacity * 2;
        auto* grown = static_cast<char**>(
            std::realloc(list->tokens, sizeof(char*) * static_cast<size_t>(capacity)));
        if (grown == nullptr) return false;
        list->tokens = grown;
        list->capacity = capacity;
    }
    char* token = copyBytes(bytes, length);
    if (token == nullptr) return false;
    list->tokens[list->count++] = token;
    return true;
}

StyleAttribute* addStyle(DOMNode* node, const char* name, uint32_t propertyId,
                         const std::vector<const char*>& tokens) {
    if (node == nullptr || name == nullptr) return nullptr;
    auto* style = new (std::nothrow) StyleAttribute();
    if (style == nullptr) return nullptr;
    style->propertyId = propertyId;
    style->name = copyBytes(name, std::strlen(name));
    style->values = createTokenList();
    bool ok = style->name != nullptr && style->values != nullptr;
    for (const char* token : tokens) {
        // Once ok is false, no further token is appended; the tokens must not be null because
        // strlen reads them.
        ok = ok && appendToken(style->values, token, std::strlen(token));
    }
    if (!ok) {
        // freeStyle also releases whatever parts were already made.
        freeStyle(style);
        return nullptr;
    }
    style->next = node->styles;
    node->styles = style;
    return style;
}

StyleAttribute* addStyleList(DOMNode* node, const char* name, uint32_t propertyId,
                             TokenList* values) {
    auto* style =
        node != nullptr && name != nullptr ? new (std::nothrow) StyleAttribute() : nullptr;
    char* nameCopy = style != nullptr ? copyBytes(name, std::strlen(name)) : nullptr;
    // The list is taken over on every path: when the node or name is null or memory runs out, it
    // is freed and deleted here.
    if (nameCopy == nullptr) {
        delete style;
        freeTokenList(values);
        delete values;
        return nullptr;
    }
    style->name = nameCopy;
    style->values = values;
    style->propertyId = propertyId;
    style->next = node->styles;
    node->styles = style;
    return style;
}

void freeTokenList(TokenList* list) {
    if (list == nullptr) return;
    for (int32_t i = 0; i < list->count; ++i) std::free(list->tokens[i]);
    std::free(list->tokens);
    // The list is reset to empty, so the record can be reused or deleted.
    list->tokens = nullptr;
    list->count = 0;
    list->capacity = 0;
}

void freeDOMTree(DOMNode* node) {
    if (node == nullptr) return;
    // Iterative post-order walk: trees can be deep, so no recursion.
    DOMNode* stop = node->parent;
    DOMNode* current = node;
    while (current != nullptr) {
        if (current->firstChild != nullptr) {
            DOMNode* child = current->firstChild;
            // Clearing firstChild before descending makes the parent look like a leaf on return,
            // so it is freed then.
            current->firstChild = nullptr;
            current = child;
            continue;
        }
        DOMNode* parent = current->parent;
        // Siblings of the start node are not part of its subtree and are never freed. For a root
        // with children A and B, the order is A, B, then the root.
        DOMNode* next = current == node ? nullptr : current->nextSibling;
        freeNode(current);
        if (next != nullptr) {
            current = next;
        } else {
            current = parent == stop ? nullptr : parent;
        }
    }
}
