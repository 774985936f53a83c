// Keeps pathologically deep HTML cheap to parse.
//
// The HTML tree builder checks its stack of open elements on most start tags
// (is a "p" open in button scope? is an "li" open?), so a document that nests
// elements n deep costs it time in n squared: 100,000 nested "div" elements take
// tens of seconds. The guard scans the text with a light model of the tree
// builder and, once the model's nesting passes a limit, closes each deeper
// element right after its start tag (and drops its own end tag), so the content
// that followed it stays in the deepest allowed ancestor in document order.
// The document tree is later capped at a smaller depth anyway, so this changes
// nothing that survives; documents that stay below the limit pass unchanged.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace htmlcss {

// The rewritten text, or nullopt when the text never nests deeper than limit.
std::optional<std::string> limitNesting(std::string_view html, size_t limit);

}  // namespace htmlcss
