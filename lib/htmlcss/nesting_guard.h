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

//
// It also keeps tags with very many attributes cheap: the tokenizer compares
// each attribute's name with every earlier one of its tag, so 100,000
// attributes on one element would cost it minutes. Past a limit, the
// attributes of a start tag are taken out of the text and handed over apart
// (the tree builder decodes them in small groups); an end tag simply loses
// them, as the tree builder would drop them anyway.
//
// And, as it scans, it can have long texts taken out (text_takeout.h).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "htmlcss/text_takeout.h"

namespace htmlcss {

// Attributes a start tag may have before they are taken out of the text.
inline constexpr size_t MAX_TAG_ATTRIBUTES = 256;

struct GuardedHtml {
    // The rewritten text, or nullopt when nothing had to change.
    std::optional<std::string> text;
    // The attributes taken out of start tags, each as written (name,
    // and value with its quotes), by the offset of the tag's "<" in the text
    // handed on (the rewritten one, or the original). Views into the original.
    std::unordered_map<size_t, std::vector<std::string_view>> attributes;
    // The texts taken out, by the number in their mark. Views into the original.
    std::vector<std::string_view> texts;
};

GuardedHtml guardHtml(std::string_view html, size_t nestingLimit, size_t attributeLimit,
                      bool takeOutTexts = false);

// The rewritten text, or nullopt when the text never nests deeper than limit.
std::optional<std::string> limitNesting(std::string_view html, size_t limit);

}  // namespace htmlcss
