#include "htmlcss/properties.h"

#include <array>

namespace htmlcss {

namespace {

// Known property names in the order of their numbers, from PROPERTY_FIRST_KNOWN
// on. Other code compares these numbers: never reorder.
constexpr std::array KNOWN_PROPERTIES = {
    "align-content",
    "align-items",
    "align-self",
    "alignment-baseline",
    "background-color",
    "baseline-shift",
    "baseline-source",
    "border",
    "border-bottom",
    "border-bottom-color",
    "border-left",
    "border-left-color",
    "border-right",
    "border-right-color",
    "border-top",
    "border-top-color",
    "bottom",
    "box-sizing",
    "clear",
    "color",
    "direction",
    "display",
    "dominant-baseline",
    "flex",
    "flex-basis",
    "flex-direction",
    "flex-flow",
    "flex-grow",
    "flex-shrink",
    "flex-wrap",
    "float",
    "float-defer",
    "float-offset",
    "float-reference",
    "font-family",
    "font-size",
    "font-stretch",
    "font-style",
    "font-weight",
    "hanging-punctuation",
    "height",
    "hyphens",
    "inset-block-end",
    "inset-block-start",
    "inset-inline-end",
    "inset-inline-start",
    "justify-content",
    "left",
    "letter-spacing",
    "line-break",
    "line-height",
    "margin",
    "margin-bottom",
    "margin-left",
    "margin-right",
    "margin-top",
    "max-height",
    "max-width",
    "min-height",
    "min-width",
    "opacity",
    "order",
    "overflow-block",
    "overflow-inline",
    "overflow-wrap",
    "overflow-x",
    "overflow-y",
    "padding",
    "padding-bottom",
    "padding-left",
    "padding-right",
    "padding-top",
    "position",
    "right",
    "tab-size",
    "text-align",
    "text-align-all",
    "text-align-last",
    "text-combine-upright",
    "text-decoration",
    "text-decoration-color",
    "text-decoration-line",
    "text-decoration-style",
    "text-indent",
    "text-justify",
    "text-orientation",
    "text-overflow",
    "text-transform",
    "top",
    "unicode-bidi",
    "vertical-align",
    "visibility",
    "white-space",
    "width",
    "word-break",
    "word-spacing",
    "word-wrap",
    "wrap-flow",
    "wrap-through",
    "writing-mode",
    "z-index",
};
static_assert(PROPERTY_FIRST_KNOWN + KNOWN_PROPERTIES.size() == PROPERTY_FIRST_CUSTOM_NAME);

const std::unordered_map<std::string_view, uint32_t>& knownNumbers() {
    static const std::unordered_map<std::string_view, uint32_t> numbers = [] {
        std::unordered_map<std::string_view, uint32_t> map;
        for (size_t i = 0; i < KNOWN_PROPERTIES.size(); ++i) {
            map.emplace(KNOWN_PROPERTIES[i], PROPERTY_FIRST_KNOWN + static_cast<uint32_t>(i));
        }
        return map;
    }();
    return numbers;
}

}  // namespace

uint32_t knownPropertyNumber(std::string_view lowerName) {
    auto found = knownNumbers().find(lowerName);
    return found == knownNumbers().end() ? PROPERTY_NONE : found->second;
}

std::string_view knownPropertyName(uint32_t number) {
    if (number < PROPERTY_FIRST_KNOWN || number >= PROPERTY_FIRST_CUSTOM_NAME) return {};
    return KNOWN_PROPERTIES[number - PROPERTY_FIRST_KNOWN];
}

uint32_t PropertyRegistry::numberOf(std::string_view name) {
    if (uint32_t known = knownPropertyNumber(name); known != PROPERTY_NONE) return known;
    auto found = customNumbers.find(std::string(name));
    if (found != customNumbers.end()) return found->second;
    const auto number = PROPERTY_FIRST_CUSTOM_NAME + static_cast<uint32_t>(customNames.size());
    customNames.emplace_back(name);
    customNumbers.emplace(std::string(name), number);
    return number;
}

std::string_view PropertyRegistry::nameOf(uint32_t number) const {
    if (number < PROPERTY_FIRST_CUSTOM_NAME) return knownPropertyName(number);
    const size_t index = number - PROPERTY_FIRST_CUSTOM_NAME;
    return index < customNames.size() ? std::string_view(customNames[index]) : std::string_view();
}

}  // namespace htmlcss
