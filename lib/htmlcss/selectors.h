// CSS selectors: parsing a selector list from tokens, specificity, and
// matching against document elements.
//
// Supported: type and universal selectors, #id, .class, attribute selectors
// ([a], =, ~=, |=, ^=, $=, *=, with the i and s flags), the descendant, child,
// next-sibling and subsequent-sibling combinators, the structural
// pseudo-classes (:root, :empty, :first-child, :last-child, :only-child,
// :nth-child(), :nth-last-child(), and their -of-type forms), :not(), :is()
// and :where() of compound selectors, :link, :any-link, :checked, :disabled,
// :enabled. The user-action pseudo-classes (:hover, :focus, ...) and
// pseudo-elements are valid but never match: a static document has neither.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "htmlcss/css_tokenizer.h"

namespace htmlcss {

struct Node;

struct Specificity {
    uint32_t ids = 0;
    uint32_t classes = 0;
    uint32_t types = 0;

    // One ordered number (each part held below 1024).
    uint32_t packed() const;
    bool operator==(const Specificity&) const = default;
};

enum class AttributeMatch : uint8_t {
    Exists,
    Equals,
    Includes,
    DashMatch,
    Prefix,
    Suffix,
    Substring
};
enum class Combinator : uint8_t { Descendant, Child, NextSibling, SubsequentSibling };

struct CompoundSelector;

struct SimpleSelector {
    enum class Kind : uint8_t {
        Type,
        Id,
        Class,
        Attribute,
        Root,
        Empty,
        NthChild,      // also :first-child (0n+1)
        NthLastChild,  // also :last-child
        OnlyChild,
        NthOfType,      // also :first-of-type
        NthLastOfType,  // also :last-of-type
        OnlyOfType,
        Link,
        Checked,
        Disabled,
        Enabled,
        Never,  // user-action pseudo-classes and pseudo-elements
        Not,
        Is,  // also :where() (which adds no specificity)
    };
    Kind kind = Kind::Type;
    AttributeMatch match = AttributeMatch::Exists;
    bool ignoreCase = false;
    int a = 0;  // An+B of the :nth-* forms
    int b = 0;
    uint32_t tag = 0;   // Type: the fixed number of a known element name, else 0
    std::string name;   // Type: lower-case element name; Id, Class: as written;
                        // Attribute: lower-case attribute name
    std::string value;  // Attribute: the value to compare with
    std::vector<CompoundSelector> arguments;  // Not, Is
};

struct CompoundSelector {
    std::vector<SimpleSelector> simples;  // empty for a lone universal selector
};

struct ComplexSelector {
    // From the subject (rightmost compound) leftwards; combinators[i] joins
    // compounds[i] with compounds[i + 1].
    std::vector<CompoundSelector> compounds;
    std::vector<Combinator> combinators;
    Specificity specificity;
    // Hashes (selectorHash) of ids, classes and names some ancestor of a
    // matching element must have; at most four.
    std::vector<uint64_t> ancestorHashes;
};

// Parses a comma-separated selector list. The source is the text the tokens'
// offsets refer to. Returns false, leaving out unspecified, when any selector
// of the list is invalid (the whole rule is then dropped, as CSS requires).
bool parseSelectorList(std::span<const Token> tokens, std::string_view source,
                       std::vector<ComplexSelector>& out);

bool matchesSelector(const ComplexSelector& selector, const Node& element);

}  // namespace htmlcss
