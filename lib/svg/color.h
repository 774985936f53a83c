// CSS colour values as SVG paints use them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace svg {

// A colour value: "#rgb", "#rgba", "#rrggbb", "#rrggbbaa", rgb(), rgba(),
// hsl(), hsla() (comma or space separated, numbers or percentages, an alpha
// after "/" or as fourth argument), a CSS colour name or "transparent", in
// any case. Packed with red in the low byte; nullopt when the text is none of
// these ("currentColor", "none" and url() are the caller's).
std::optional<uint32_t> parseColor(std::string_view text);

}  // namespace svg
