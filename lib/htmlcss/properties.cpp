/*
 * Maps CSS property names to numbers and back. Known properties come from property_table.inc,
 * which fills both a constexpr array and the enum, and compile-time checks tie each entry's place,
 * constant and name together so that a number indexes the array directly. PropertyRegistry falls
 * back to these fixed numbers and hands out per-instance numbers to every other name, in
 * first-seen order.
 */
#include "htmlcss/properties.h"

#include <algorithm>
#include <iterator>

namespace htmlcss {

namespace {

// One row of property_table.inc without its grammar; constant is the enum name turned into text by
// the macro and serves only the compile-time checks below.
struct KnownEntry {
    uint32_t number;
    std::string_view constant;
    std::string_view name;
};

constexpr KnownEntry KNOWN_ENTRIES[] = {
#define HTMLCSS_PROPERTY(number, constant, name, grammar) {number, #constant, name},
#include "htmlcss/property_table.inc"
#undef HTMLCSS_PROPERTY
};

// The numbers run one by one from PROPERTY_FIRST_KNOWN to the last before
// PROPERTY_FIRST_CUSTOM_NAME, so that a number is its entry's place.
constexpr bool numbersRunOneByOne() {
    // With PROPERTY_FIRST_KNOWN 2 and PROPERTY_FIRST_CUSTOM_NAME 103, the table must hold exactly
    // 101 entries numbered 2, 3, ..., 102.
    uint32_t expected = PROPERTY_FIRST_KNOWN;
    for (const KnownEntry& entry : KNOWN_ENTRIES) {
        if (entry.number != expected++) return false;
    }
    return expected == PROPERTY_FIRST_CUSTOM_NAME;
}
static_assert(numbersRunOneByOne(), "property numbers must run one by one, ending at 102");

// Each constant is "CSS_" and its name in upper case with "_" for "-"; a
// lookup takes the name in lower case.
constexpr bool constantSpellsName(const KnownEntry& entry) {
    constexpr std::string_view prefix = "CSS_";
    if (!entry.constant.starts_with(prefix) || entry.name.empty()) return false;
    const std::string_view rest = entry.constant.substr(prefix.size());
    if (rest.size() != entry.name.size()) return false;
    for (size_t i = 0; i < rest.size(); ++i) {
        const char c = entry.name[i];
        if (!((c >= 'a' && c <= 'z') || c == '-')) return false;
        // For example "z-index" must pair with "CSS_Z_INDEX"; a name with a digit or an upper-case
        // letter fails here and stops the build.
        if (rest[i] != (c == '-' ? '_' : static_cast<char>(c - 'a' + 'A'))) return false;
    }
    return true;
}

constexpr bool constantsSpellNames() {
    return std::all_of(std::begin(KNOWN_ENTRIES), std::end(KNOWN_ENTRIES), constantSpellsName);
}
static_assert(constantsSpellNames(), "a property's constant must spell its lower-case name");

// Compares every pair at compile time; a duplicate would leave the map below keeping only the
// first entry's number.
constexpr bool namesUnique() {
    for (size_t i = 0; i < std::size(KNOWN_ENTRIES); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (KNOWN_ENTRIES[i].name == KNOWN_ENTRIES[j].name) return false;
        }
    }
    return true;
}
static_assert(namesUnique(), "property names must be unique");

const std::unordered_map<std::string_view, uint32_t>& knownNumbers() {
    // Built once, on the first call; the keys view the names in the static array, so they stay
    // valid for the program's life.
    static const std::unordered_map<std::string_view, uint32_t> numbers = [] {
        std::unordered_map<std::string_view, uint32_t> map;
        for (const KnownEntry& entry : KNOWN_ENTRIES) map.emplace(entry.name, entry.number);
        return map;
    }();
    return numbers;
}

}  // namespace

uint32_t knownPropertyNumber(std::string_view lowerName) {
    auto found = knownNumbers().find(lowerName);
    // The match is exact, so "Width" gives PROPERTY_NONE; callers lower-case first.
    return found == knownNumbers().end() ? PROPERTY_NONE : found->second;
}

std::string_view knownPropertyName(uint32_t number) {
    if (number < PROPERTY_FIRST_KNOWN || number >= PROPERTY_FIRST_CUSTOM_NAME) return {};
    // Subtraction is a valid index only because the numbers run one by one: number 2 is entry 0
    // and 102 is entry 100.
    return KNOWN_ENTRIES[number - PROPERTY_FIRST_KNOWN].name;
}

uint32_t PropertyRegistry::numberOf(std::string_view name) {
    if (uint32_t known = knownPropertyNumber(name); known != PROPERTY_NONE) return known;
    // Custom names are matched exactly as given, so "--Foo" and "--foo" receive different numbers.
    auto found = customNumbers.find(std::string(name));
    if (found != customNumbers.end()) return found->second;
    // The first new name gets 103 and the next one 104, so a number is always its name's index in
    // customNames plus PROPERTY_FIRST_CUSTOM_NAME.
    const auto number = PROPERTY_FIRST_CUSTOM_NAME + static_cast<uint32_t>(customNames.size());
    customNames.emplace_back(name);
    customNumbers.emplace(std::string(name), number);
    return number;
}

std::string_view PropertyRegistry::nameOf(uint32_t number) const {
    // Numbers 0 and 1 also land here and yield "" from knownPropertyName.
    if (number < PROPERTY_FIRST_CUSTOM_NAME) return knownPropertyName(number);
    const size_t index = number - PROPERTY_FIRST_CUSTOM_NAME;
    return index < customNames.size() ? std::string_view(customNames[index]) : std::string_view();
}

}  // namespace htmlcss
