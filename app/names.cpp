/*
 * Keeps every name registered this run; insert reports repeats.
 */
#include "app/names.h"

std::set<std::string> usedNames;

int registerUniqueName(const std::string& name) {
    return usedNames.insert(name).second ? 0 : 1;
}
