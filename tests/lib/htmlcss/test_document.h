// Helpers for the tests that parse a whole document.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "htmlcss/document.h"

namespace htmlcss::testing {

// A parse that does not return Ok is recorded as a test failure without stopping the test; the
// document is returned either way.
inline std::unique_ptr<Document> parseDocument(const std::string& html,
                                               const std::string& builtIn = "") {
    auto document = std::make_unique<Document>();
    EXPECT_EQ(document->parse(html, builtIn), ParseStatus::Ok);
    return document;
}

// Every element in document order.
inline std::vector<const Node*> elements(const Document& document) {
    std::vector<const Node*> out;
    // Walks depth first with an explicit stack, starting at the root.
    std::vector<const Node*> stack{&document.root()};
    while (!stack.empty()) {
        const Node* node = stack.back();
        stack.pop_back();
        // Nodes that are not elements are left out of the result, but their children are still
        // visited.
        if (node->isElement()) out.push_back(node);
        std::vector<const Node*> children;
        for (const Node* c = node->firstChild; c != nullptr; c = c->nextSibling)
            children.push_back(c);
        // Children are pushed in reverse so the first child is popped next. For a root with
        // children A and B the stack becomes [B, A], and A's children are pushed above B, which
        // gives document order.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return out;
}

inline const Node* byId(const Document& document, const std::string& id) {
    for (const Node* element : elements(document)) {
        if (element->id == id) return element;
    }
    ADD_FAILURE() << "no element with id " << id;
    return nullptr;
}

// The element's resolved declarations as "name:piece|piece" joined by "; ",
// with " !" after important ones.
inline std::string declarations(const Document& document, const Node* element) {
    // Lets a failed byId lookup be passed straight in.
    if (element == nullptr) return "<none>";
    std::vector<const Declaration*> resolved;
    document.resolveDeclarations(*element, resolved);
    std::string out;
    for (const Declaration* d : resolved) {
        if (!out.empty()) out += "; ";
        out += d->name + ":";
        for (size_t i = 0; i < d->pieces.size(); ++i) {
            if (i > 0) out += '|';
            out += d->pieces[i];
        }
        if (d->important) out += " !";
    }
    return out;
}

// The whole tree, one node per line: kind, namespace, names, attributes,
// text, and each element's resolved declarations.
inline std::string dumpTree(const Document& document) {
    std::string out;
    std::vector<const Node*> stack{&document.root()};
    while (!stack.empty()) {
        const Node* node = stack.back();
        stack.pop_back();
        // Indents one space per level of depth.
        out += std::string(node->depth, ' ');
        // kind and namespace are printed as their integer values.
        out += std::to_string(static_cast<int>(node->kind)) + "/" +
               std::to_string(static_cast<int>(node->ns)) + " " + node->name + " " +
               node->localName + " [" + node->data + "]";
        for (const Attribute& attribute : node->attributes)
            out += " " + attribute.name + "=" + attribute.value;
        if (node->isElement()) out += " {" + declarations(document, node) + "}";
        out += "\n";
        std::vector<const Node*> children;
        for (const Node* c = node->firstChild; c != nullptr; c = c->nextSibling)
            children.push_back(c);
        // Reversed as in elements, so the lines come out in document order.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return out;
}

}  // namespace htmlcss::testing
