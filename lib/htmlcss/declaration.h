// One parsed CSS declaration with its value already serialised into pieces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace htmlcss {

struct Declaration {
    // Number of the property (properties.h): the fixed number of a known
    // property, or the number of a custom name (PROPERTY_FIRST_CUSTOM_NAME up).
    uint32_t property = 0;
    // Lower-case property name; custom properties ("--x") keep their case.
    std::string name;
    // The value in pieces: a number and its unit apart ("10", "mm"), "%" apart,
    // keywords alone, " " and ", " between several values, colours as "#" and
    // one piece per component or "rgb(" components ")"; for a custom property
    // the whole value text as one piece.
    std::vector<std::string> pieces;
    bool important = false;
};

}  // namespace htmlcss
