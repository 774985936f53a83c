#include "ofd/render/log_excerpt.h"

#include <cstdint>
#include <string_view>

#include "base/utf8.h"
#include "htmlcss/tags.h"
#include "layout/dom.h"

std::string logExcerpt(const std::string& text, size_t characters) {
    std::string out;
    size_t shown = 0;
    for (size_t pos = 0; pos < text.size();) {
        if (shown == characters) return out + "...";
        char32_t codePoint = 0;
        const size_t length = utf8Decode(text.data(), text.size(), pos, &codePoint);
        if (length == 0 || codePoint < 0x20 || codePoint == 0x7f) {
            out += '?';
            pos += length == 0 ? 1 : length;
        } else {
            out.append(text, pos, length);
            pos += length;
        }
        ++shown;
    }
    return out;
}

std::string describeElement(const DOMNode* node) {
    if (node->type == TAG_TEXT && node->parent != nullptr) node = node->parent;
    const std::string_view name = htmlcss::knownTagName(static_cast<uint32_t>(node->type));
    std::string text = "<";
    text += name.empty() ? std::to_string(node->type) : std::string(name);
    if (const char* id = findAttribute(node, "id", false))
        text += " id=\"" + std::string(id) + "\"";
    return text + ">";
}
