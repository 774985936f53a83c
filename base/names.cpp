/*
 * Keeps each name's first use in a map: emplace never overwrites, so a repeated name returns 1
 * unchanged.
 */
#include "base/names.h"

int UsedNames::registerUniqueName(const std::string& name, const Use& use) {
    return uses.emplace(name, use).second ? 0 : 1;
}

const UsedNames::Use* UsedNames::find(const std::string& name) const {
    const auto found = uses.find(name);
    return found != uses.end() ? &found->second : nullptr;
}
