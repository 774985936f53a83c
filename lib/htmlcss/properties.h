// CSS property numbers. Every property this library knows has a fixed number
// (property_table.inc lists them); every other property is custom. Custom
// property names are numbered within one document, from
// PROPERTY_FIRST_CUSTOM_NAME upward in the order they are first met, so that
// they sort after every known property.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace htmlcss {

inline constexpr uint32_t PROPERTY_NONE = 0;
// The kind number of every custom property, whatever its name.
inline constexpr uint32_t PROPERTY_CUSTOM = 1;
inline constexpr uint32_t PROPERTY_FIRST_KNOWN = 2;
inline constexpr uint32_t PROPERTY_FIRST_CUSTOM_NAME = 103;

// The numbers of the known properties, named after them: CSS_WIDTH for
// "width", CSS_Z_INDEX for "z-index".
enum KnownProperty : uint32_t {
#define HTMLCSS_PROPERTY(number, constant, name, grammar) constant = number,
#include "htmlcss/property_table.inc"
#undef HTMLCSS_PROPERTY
};

// Number of a known property (lower-case name), or PROPERTY_NONE.
uint32_t knownPropertyNumber(std::string_view lowerName);
// Name of a known property number, or "".
std::string_view knownPropertyName(uint32_t number);

inline bool isCustomPropertyNumber(uint32_t number) {
    return number >= PROPERTY_FIRST_CUSTOM_NAME;
}

// Numbers of one document's properties.
class PropertyRegistry {
  public:
    // The property's number: the fixed one for a known property, else the
    // number of the custom name, handed out on first use.
    uint32_t numberOf(std::string_view name);
    // The name of any number handed out here; "" otherwise.
    std::string_view nameOf(uint32_t number) const;

  private:
    std::unordered_map<std::string, uint32_t> customNumbers;
    std::vector<std::string> customNames;  // index = number - PROPERTY_FIRST_CUSTOM_NAME
};

}  // namespace htmlcss
