// CSS parser (CSS Syntax Level 3, "parsing"): style sheets into style rules,
// and declaration lists (the "style" attribute) into declarations.
//
// Errors are recovered from as CSS requires: at-rules are skipped whole, a rule
// whose selector list is invalid is dropped with its block, and a declaration
// that is malformed or whose value does not fit its property is dropped
// without losing the next one. Nesting depth of blocks costs no stack.
#pragma once

#include <string_view>
#include <vector>

#include "htmlcss/declaration.h"
#include "htmlcss/properties.h"
#include "htmlcss/selectors.h"

namespace htmlcss {

struct StyleRule {
    std::vector<ComplexSelector> selectors;
    std::vector<Declaration> declarations;  // valid ones, in source order
};

struct StyleSheet {
    std::vector<StyleRule> rules;
};

// Property numbers of custom names are handed out by the registry in the
// order the names are met.
StyleSheet parseStyleSheet(std::string_view css, PropertyRegistry& properties);
std::vector<Declaration> parseDeclarationList(std::string_view css, PropertyRegistry& properties);

}  // namespace htmlcss
