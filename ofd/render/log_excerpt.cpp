/*
 * Looks up the element's type with htmlcss::knownTagName, falls back to the type number when that
 * name is empty, and adds only the element's own id.
 */
#include "ofd/render/log_excerpt.h"

#include <string_view>

#include "htmlcss/tags.h"
#include "layout/dom.h"

std::string describeElement(const DOMNode* node) {
    if (node->type == TAG_TEXT && node->parent != nullptr) node = node->parent;
    const std::string_view name = htmlcss::knownTagName(static_cast<uint32_t>(node->type));
    std::string text = "<";
    text += name.empty() ? std::to_string(node->type) : std::string(name);
    if (const char* id = findAttribute(node, "id", false))
        text += " id=\"" + std::string(id) + "\"";
    return text + ">";
}
