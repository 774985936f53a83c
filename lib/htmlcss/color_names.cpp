/*
 * Binary-searches NAMED_COLORS, which must stay sorted by name, for an already lowercased name;
 * nullptr when absent.
 */
#include "htmlcss/color_names.h"

#include <algorithm>

namespace htmlcss {

const NamedColor* findNamedColor(std::string_view lowerName) {
    auto found = std::lower_bound(
        NAMED_COLORS.begin(), NAMED_COLORS.end(), lowerName,
        [](const NamedColor& entry, std::string_view name) { return entry.name < name; });
    if (found == NAMED_COLORS.end() || found->name != lowerName) return nullptr;
    return &*found;
}

}  // namespace htmlcss
