// Limits on the work of one run. Each is a setting: the configuration's
// "limits" section may name any of them; the others keep their defaults.
//
//   "limits": { "rendered_text_bytes": 67108864, "pages": 100000, "range_items": 10000000,
//               "layout_work_per_node": 1000 }
#pragma once

#include <cstdint>

#include "jsonhook/json.h"

struct RunLimits {
    uint64_t renderedTextBytes = uint64_t{64} << 20;  // the template's rendered text
    uint64_t pages = 100000;                          // pages of the document
    uint64_t rangeItems = 10000000;                   // items of one range(n) in a template
    uint64_t layoutWorkPerNode = 1000;  // the flexbox engine's node layouts per node of the page
};

// The limits of a configuration. A "limits" member that is not an object, or
// a limit that is not a positive integer, ends the run through the JSON
// error policy.
RunLimits readRunLimits(const nlohmann::json& config);
