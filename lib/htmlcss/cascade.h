// The cascade: which declaration of which rule wins for each property of an
// element.
//
// Order of precedence, lowest first: built-in normal declarations, document
// normal declarations (by specificity, then source order), "style" attribute
// normal declarations, document !important declarations, "style" attribute
// !important declarations, built-in !important declarations. The built-in
// sheet thus plays the part of a user-agent sheet: any document rule for the
// same property overrides it, whatever the specificity.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "htmlcss/css_parser.h"

namespace htmlcss {

struct Node;

enum class Origin : uint8_t { BuiltIn, Document };

class Cascade {
  public:
    // The sheet must outlive the cascade and stay unchanged. Sheets added
    // later come later in source order.
    void addStyleSheet(const StyleSheet& sheet, Origin origin);

    // The winning declaration of each property set on the element by the
    // sheets or by its own "style" attribute (Node::inlineStyle), in
    // ascending property number; out is cleared first.
    void resolve(const Node& element, std::vector<const Declaration*>& out) const;

  private:
    struct IndexedSelector {
        const ComplexSelector* selector;
        const StyleRule* rule;
        uint32_t specificity;
        uint32_t order;  // of the rule, over all sheets
        Origin origin;
    };

    std::vector<IndexedSelector> selectors;
    // Selectors filed by the most telling part of their subject compound.
    std::unordered_map<std::string_view, std::vector<uint32_t>> byId;
    std::unordered_map<std::string_view, std::vector<uint32_t>> byClass;
    std::unordered_map<std::string_view, std::vector<uint32_t>> byTag;
    std::unordered_map<std::string_view, std::vector<uint32_t>> byAttribute;
    std::vector<uint32_t> universal;
    uint32_t nextOrder = 0;
};

}  // namespace htmlcss
