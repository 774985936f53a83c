/*
 * Builds selector lookup buckets from style sheets and, for each element, picks the winning
 * declaration of each property. addStyleSheet keeps pointers into the sheet's rules and selectors,
 * and resolve sees only the sheets added so far. resolve tests just the selectors filed under the
 * id, classes, tag and attribute names the element carries, plus the universal ones. It turns
 * every declaration of each matching rule, and of the element's own style, into a sortable
 * candidate. After sorting it keeps the last candidate of each property.
 */
#include "htmlcss/cascade.h"

#include <algorithm>
#include <limits>
#include <string>
#include <tuple>

#include "htmlcss/node.h"

namespace htmlcss {

namespace {

// Precedence tiers (see the header), lowest first.
enum Tier : uint8_t { BUILT_IN_NORMAL, DOCUMENT_NORMAL, DOCUMENT_IMPORTANT, BUILT_IN_IMPORTANT };

// One declaration that could apply to the element. Sorting by key groups candidates by property;
// within a group the stronger one sorts later: tier first, then specificity, then rule order, then
// position in the block. So a later declaration of the same rule beats an earlier one.
struct Candidate {
    uint32_t property;
    uint8_t tier;
    uint32_t specificity;
    uint32_t order;
    uint32_t index;  // of the declaration within its block
    const Declaration* declaration;

    auto key() const { return std::tie(property, tier, specificity, order, index); }
};

// Example: a built-in declaration with specificity 100 and a document one with specificity 1 for
// the same property get tiers 0 and 1, so the document one sorts last and wins.
uint8_t tierOf(Origin origin, bool important) {
    if (origin == Origin::BuiltIn) return important ? BUILT_IN_IMPORTANT : BUILT_IN_NORMAL;
    return important ? DOCUMENT_IMPORTANT : DOCUMENT_NORMAL;
}

}  // namespace

void Cascade::addStyleSheet(const StyleSheet& sheet, Origin origin) {
    for (const StyleRule& rule : sheet.rules) {
        // One number per rule, shared by all its selectors and still rising across sheets, so a
        // rule from a later sheet counts as later in source order.
        const uint32_t order = nextOrder++;
        for (const ComplexSelector& selector : rule.selectors) {
            const auto index = static_cast<uint32_t>(selectors.size());
            selectors.push_back({&selector, &rule, selector.specificity.packed(), order, origin});
            // File the selector under its subject's id, else a class, else its
            // type: an element then only tries selectors that can match it.
            const SimpleSelector* id = nullptr;
            const SimpleSelector* klass = nullptr;
            const SimpleSelector* type = nullptr;
            const SimpleSelector* attribute = nullptr;
            for (const SimpleSelector& simple : selector.compounds.front().simples) {
                if (simple.kind == SimpleSelector::Kind::Id && id == nullptr) id = &simple;
                if (simple.kind == SimpleSelector::Kind::Class && klass == nullptr) klass = &simple;
                if (simple.kind == SimpleSelector::Kind::Type && type == nullptr) type = &simple;
                if (simple.kind == SimpleSelector::Kind::Attribute && attribute == nullptr) {
                    attribute = &simple;
                }
            }
            // Each selector goes into exactly one bucket, chosen by the first kind present in this
            // order. For example "a.x[href]" is filed under class x only, so an element without
            // class x never tests it.
            if (id != nullptr) {
                byId[id->name].push_back(index);
            } else if (klass != nullptr) {
                byClass[klass->name].push_back(index);
            } else if (type != nullptr) {
                byTag[type->name].push_back(index);
            } else if (attribute != nullptr) {
                byAttribute[attribute->name].push_back(index);
            } else {
                universal.push_back(index);
            }
        }
    }
}

void Cascade::resolve(const Node& element, std::vector<const Declaration*>& out) const {
    out.clear();
    // Scratch space kept between calls: resolving runs once per element.
    thread_local std::vector<uint32_t> matched;
    thread_local std::vector<Candidate> candidates;
    thread_local std::string lowerName;
    matched.clear();
    candidates.clear();
    auto tryBucket = [&](const std::vector<uint32_t>& bucket) {
        for (uint32_t index : bucket) {
            if (matchesSelector(*selectors[index].selector, element)) matched.push_back(index);
        }
    };
    auto tryMap = [&](const std::unordered_map<std::string_view, std::vector<uint32_t>>& map,
                      std::string_view key) {
        auto found = map.find(key);
        if (found != map.end()) tryBucket(found->second);
    };
    if (!element.id.empty()) tryMap(byId, element.id);
    for (std::string_view klass : element.classes) tryMap(byClass, klass);
    tryMap(byTag, element.name);
    if (!byAttribute.empty()) {
        for (const Attribute& attribute : element.attributes) {
            // Names are lowercased in ASCII before the lookup, so "HREF" and "href" reach the same
            // bucket.
            lowerName = attribute.name;
            for (char& c : lowerName) {
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            }
            tryMap(byAttribute, lowerName);
        }
    }
    tryBucket(universal);

    for (uint32_t index : matched) {
        const IndexedSelector& entry = selectors[index];
        const auto& declarations = entry.rule->declarations;
        for (uint32_t k = 0; k < declarations.size(); ++k) {
            const Declaration& declaration = declarations[k];
            candidates.push_back({declaration.property, tierOf(entry.origin, declaration.important),
                                  entry.specificity, entry.order, k, &declaration});
        }
    }
    // The "style" attribute beats every selector of its tier.
    constexpr uint32_t beyondAll = std::numeric_limits<uint32_t>::max();
    const size_t inlineCount = element.inlineStyle != nullptr ? element.inlineStyle->size() : 0;
    // Tier is compared before specificity, so an inline normal declaration still loses to a
    // sheet's !important one. Among inline declarations, k decides and the later one wins.
    for (uint32_t k = 0; k < inlineCount; ++k) {
        const Declaration& declaration = (*element.inlineStyle)[k];
        candidates.push_back({declaration.property, tierOf(Origin::Document, declaration.important),
                              beyondAll, beyondAll, k, &declaration});
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.key() < b.key(); });
    for (size_t i = 0; i < candidates.size(); ++i) {
        const bool lastOfProperty =
            i + 1 == candidates.size() || candidates[i + 1].property != candidates[i].property;
        if (lastOfProperty) out.push_back(candidates[i].declaration);
    }
}

}  // namespace htmlcss
