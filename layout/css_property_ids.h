// Property numbers of the CSS properties, as the style engine gives them:
// CSS_WIDTH, CSS_FONT_SIZE and the rest of its known properties (see
// htmlcss/property_table.inc). Every other property is custom: number 1
// (CSS_CUSTOM), and gets a number of its own from 103 (CSS_FIRST_CUSTOM_NAME)
// upward within one parse, in the order its name is first met.
#pragma once

#include <cstdint>

#include "htmlcss/properties.h"

using enum htmlcss::KnownProperty;

inline constexpr uint32_t CSS_TOC_MARGIN = 0;  // the margin the table of contents gives its entries
inline constexpr uint32_t CSS_CUSTOM = htmlcss::PROPERTY_CUSTOM;
inline constexpr uint32_t CSS_FIRST_CUSTOM_NAME = htmlcss::PROPERTY_FIRST_CUSTOM_NAME;
