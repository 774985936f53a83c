// Element numbers. Every element name this library knows has a fixed number;
// a name it does not know gets a number of its own within one document, above
// all known ones (see TagRegistry).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace htmlcss {

// Numbers below the first element number that have a meaning of their own.
inline constexpr uint32_t TAG_NONE = 0;  // not an element (the document itself)
// One past the highest known element number: the first number for unknown names.
inline constexpr uint32_t TAG_FIRST_UNKNOWN = 196;

// Number of a known element name (lower case), or TAG_NONE.
uint32_t knownTagNumber(std::string_view lowerName);
// Name of a known element number, or "" for any other number.
std::string_view knownTagName(uint32_t number);

// Numbers of one document: known names keep their fixed number, unknown
// names are numbered from TAG_FIRST_UNKNOWN in the order they are first met.
class TagRegistry {
  public:
    uint32_t numberOf(std::string_view lowerName);
    // Name of any number handed out by this registry (known or not); "" otherwise.
    std::string_view nameOf(uint32_t number) const;

  private:
    std::unordered_map<std::string, uint32_t> unknownNumbers;
    std::vector<std::string> unknownNames;  // index = number - TAG_FIRST_UNKNOWN
};

}  // namespace htmlcss
