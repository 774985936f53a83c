#include "htmlcss/node.h"

namespace htmlcss {

const Attribute* Node::attribute(std::string_view attributeName) const {
    for (const Attribute& a : attributes) {
        if (a.name == attributeName) return &a;
    }
    return nullptr;
}

std::string Node::textContent() const {
    if (kind == NodeKind::Text || kind == NodeKind::Comment) return data;
    std::string text;
    // Document order without recursion: down to first children, then along
    // siblings, climbing back up no further than this node.
    const Node* node = firstChild;
    while (node != nullptr) {
        if (node->kind == NodeKind::Text) text += node->data;
        if (node->firstChild != nullptr) {
            node = node->firstChild;
            continue;
        }
        while (node != nullptr && node != this && node->nextSibling == nullptr) node = node->parent;
        if (node == nullptr || node == this) break;
        node = node->nextSibling;
    }
    return text;
}

const Node* Node::previousElementSibling() const {
    for (const Node* n = previousSibling; n != nullptr; n = n->previousSibling) {
        if (n->isElement()) return n;
    }
    return nullptr;
}

}  // namespace htmlcss
