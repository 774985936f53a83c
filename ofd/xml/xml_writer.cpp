#include "ofd/xml/xml_writer.h"

#include <algorithm>
#include <array>

#include "base/logger.h"
#include "ofd/xml/xml_helpers.h"

namespace {

// Deeper levels are indented as far as this one (libxml2's limit of 60 blanks).
constexpr size_t MAX_INDENT_LEVEL = 30;

// Parts longer than this end in LARGE_PART_TAIL blanks (see finish).
constexpr size_t LARGE_PART_BYTES = MAX_XML_VALUE_BYTES;
constexpr size_t LARGE_PART_TAIL = 1024;

enum class Context { Text, Attribute };

// Bytes that are not copied as they stand: markup characters, the controls
// that are escaped or removed, and the first byte of U+FFFE and U+FFFF.
constexpr std::array<bool, 256> specialBytes(Context context) {
    std::array<bool, 256> special{};
    for (int byte = 0; byte < 0x20; ++byte) special[byte] = true;
    if (context == Context::Text) {
        special['\t'] = false;
        special['\n'] = false;
    } else {
        special['"'] = true;
    }
    special['<'] = true;
    special['>'] = true;
    special['&'] = true;
    special[0xEF] = true;
    return special;
}

constexpr std::array<bool, 256> TEXT_SPECIAL = specialBytes(Context::Text);
constexpr std::array<bool, 256> ATTRIBUTE_SPECIAL = specialBytes(Context::Attribute);

// Appends the text escaped as libxml2 escapes element content ("&lt;",
// "&gt;", "&amp;", "&#13;") or attribute values (also "&quot;", "&#10;",
// "&#9;"), without the characters XML forbids. UTF-8 stays as it is: every
// part declares it.
template <Context context>
void appendEscaped(std::string& out, std::string_view text) {
    const std::array<bool, 256>& special =
        context == Context::Text ? TEXT_SPECIAL : ATTRIBUTE_SPECIAL;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t plain = 0;  // text[plain, i) is still to be copied
    for (size_t i = 0; i < n;) {
        const unsigned char byte = bytes[i];
        if (!special[byte]) {
            ++i;
            continue;
        }
        out.append(text.data() + plain, i - plain);
        size_t length = 1;
        switch (byte) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\r':
                out += "&#13;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\t':
                out += "&#9;";
                break;
            case 0xEF:
                // U+FFFE and U+FFFF (EF BF BE, EF BF BF) are removed, the
                // other characters of this lead byte kept.
                if (i + 2 < n && bytes[i + 1] == 0xBF && (bytes[i + 2] & 0xFE) == 0xBE) {
                    length = 3;
                } else {
                    out += static_cast<char>(byte);
                }
                break;
            default:  // a control XML forbids: removed
                break;
        }
        i += length;
        plain = i;
    }
    out.append(text.data() + plain, n - plain);
}

// True when the text is copied as it stands by appendEscaped.
bool isPlain(std::string_view text, const std::array<bool, 256>& special) {
    return std::none_of(text.begin(), text.end(),
                        [&special](char c) { return special[static_cast<unsigned char>(c)]; });
}

}  // namespace

XmlWriter::XmlWriter(std::string_view rootName)
    : XmlWriter("ofd", rootName, {{"ofd", OFD_NAMESPACE}}) {}

XmlWriter::XmlWriter(std::string_view prefix, std::string_view rootName,
                     std::initializer_list<XmlNamespace> namespaces) {
    stack.emplace_back();
    Open& root = stack.back();
    root.name.append(prefix);
    if (!prefix.empty()) root.name += ':';
    root.name.append(rootName);
    root.prefixLength = prefix.size();
    depth = 1;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<";
    out += root.name;
    for (const XmlNamespace& ns : namespaces) {
        out += ns.prefix.empty() ? " xmlns" : " xmlns:";
        out.append(ns.prefix);
        out += "=\"";
        out.append(ns.uri);
        out += '"';
    }
}

bool XmlWriter::isOpen(XmlElement element) const {
    return element.writer == this && element.depth < depth &&
           stack[element.depth].serial == element.serial;
}

void XmlWriter::misuse(const char* what, std::string_view name) {
    misused = true;
    logErrorFormat("XML part %s: %s '%.*s' is out of order; the part is not written",
                   stack.empty() ? "" : stack[0].name.c_str(), what, static_cast<int>(name.size()),
                   name.data());
}

void XmlWriter::refuse(const std::string& why) {
    misused = true;
    logErrorFormat("XML part %s: %s; the part is not written",
                   stack.empty() ? "" : stack[0].name.c_str(), why.c_str());
}

void XmlWriter::overlongValue(const char* what, std::string_view name, size_t bytes,
                              bool required) {
    ++overlong;
    // The element is the innermost open one: the attribute's own, or the one
    // whose text is being closed.
    const std::string& element = stack[depth - 1].name;
    logErrorFormat(
        "XML part %s: %s%.*s of %s is %zu bytes long, more than the %zu bytes a "
        "reader takes; %s",
        stack[0].name.c_str(), what, static_cast<int>(name.size()), name.data(), element.c_str(),
        bytes, MAX_XML_VALUE_BYTES, required ? "written empty" : "left out");
}

void XmlWriter::indent(size_t level) {
    out.append(2 * std::min(level, MAX_INDENT_LEVEL), ' ');
}

void XmlWriter::closeTop() {
    const Open& element = stack[depth - 1];
    if (startOpen) {
        const size_t mark = out.size();
        if (hasText) {
            out += '>';
            appendEscaped<Context::Text>(out, text);
            if (out.size() - mark - 1 > MAX_XML_VALUE_BYTES) {
                overlongValue("the text", "", out.size() - mark - 1, false);
                out.resize(mark);
            }
        }
        if (out.size() <= mark + 1) {  // no text, or nothing of it left
            out.resize(mark);
            out += "/>";
        } else {
            out += "</";
            out += element.name;
            out += '>';
        }
    } else {
        indent(depth - 1);
        out += "</";
        out += element.name;
        out += '>';
    }
    out += '\n';
    --depth;
    // The element's parent has a child now: its start tag is closed.
    startOpen = false;
    hasText = false;
}

void XmlWriter::closeAbove(uint32_t level) {
    while (depth > static_cast<size_t>(level) + 1) closeTop();
}

XmlElement XmlWriter::open(XmlElement parent, std::string_view prefix, std::string_view name) {
    if (name.size() > MAX_XML_NAME_BYTES) {
        logWarnFormat(
            "element name of %zu bytes is longer than the %zu bytes a reader takes; "
            "element left out",
            name.size(), MAX_XML_NAME_BYTES);
        return {};
    }
    // Element names are written exactly as given, so a name taken from the
    // document could otherwise inject markup into the part.
    if (!isValidXmlName(name)) {
        logWarnFormat("element name '%.*s' is not a valid XML name; element left out",
                      static_cast<int>(name.size()), name.data());
        return {};
    }
    if (finished || !isOpen(parent)) {
        misuse("element made under an element already closed:", name);
        return {};
    }
    if (parent.depth + 2 > MAX_XML_DEPTH) {
        refuse("element '" + std::string(name) + "' would lie deeper than " +
               std::to_string(MAX_XML_DEPTH) + " levels");
        return {};
    }
    closeAbove(parent.depth);
    if (startOpen) {
        if (hasText) {
            misuse("element made under an element with text:", name);
            return {};
        }
        out += ">\n";
        startOpen = false;
    }
    if (stack.size() <= depth) stack.emplace_back();
    Open& element = stack[depth];
    const Open& parentElement = stack[parent.depth];
    element.name.clear();
    if (prefix.empty()) {
        element.name.append(parentElement.name, 0, parentElement.prefixLength);
        element.prefixLength = parentElement.prefixLength;
    } else {
        element.name.append(prefix);
        element.prefixLength = prefix.size();
    }
    if (element.prefixLength > 0) element.name += ':';
    element.name.append(name);
    element.serial = nextSerial++;
    indent(depth);
    out += '<';
    out += element.name;
    startOpen = true;
    hasText = false;
    text.clear();
    ++depth;
    return {this, static_cast<uint32_t>(depth - 1), element.serial};
}

XmlElement XmlWriter::child(XmlElement parent, std::string_view name, std::string_view content) {
    return child(parent, {}, name, content);
}

XmlElement XmlWriter::child(XmlElement parent, std::string_view prefix, std::string_view name,
                            std::string_view content) {
    const XmlElement element = open(parent, prefix, name);
    if (element && !content.empty()) {
        text.assign(content);
        hasText = true;
    }
    return element;
}

bool XmlWriter::startAttribute(XmlElement element, std::string_view name) {
    if (name.empty()) {
        logErrorFormat("Invalid arguments to add property: %.*s", static_cast<int>(name.size()),
                       name.data());
        return false;
    }
    if (finished || !isOpen(element)) {
        misuse("attribute added to an element already closed:", name);
        return false;
    }
    if (element.depth + 1 != depth || !startOpen) {
        misuse("attribute added after a child of its element:", name);
        return false;
    }
    attributeStart = out.size();
    out += ' ';
    out.append(name);
    out += "=\"";
    return true;
}

bool XmlWriter::endAttribute(size_t valueStart) {
    if (!isPlain(std::string_view(out).substr(valueStart), ATTRIBUTE_SPECIAL)) {
        const std::string value = out.substr(valueStart);
        out.resize(valueStart);
        appendEscaped<Context::Attribute>(out, value);
    }
    const std::string_view name =
        std::string_view(out).substr(attributeStart + 1, valueStart - attributeStart - 3);
    if (out.size() - valueStart > MAX_XML_VALUE_BYTES) {
        overlongValue("attribute ", name, out.size() - valueStart, false);
        out.resize(attributeStart);
        return false;
    }
    if (out.size() == valueStart) {
        logErrorFormat("Invalid arguments to add property: %.*s", static_cast<int>(name.size()),
                       name.data());
        out.resize(attributeStart);
        return false;
    }
    out += '"';
    return true;
}

bool XmlWriter::attribute(XmlElement element, std::string_view name, std::string_view value,
                          bool required) {
    // A value of forbidden characters only is as empty as no value.
    const bool empty =
        value.empty() || (hasXmlForbidden(value) && stripXmlForbidden(value).empty());
    if (empty && !required) {
        logErrorFormat("Invalid arguments to add property: %.*s", static_cast<int>(name.size()),
                       name.data());
        return false;
    }
    if (!startAttribute(element, name)) return false;
    const size_t valueStart = out.size();
    appendEscaped<Context::Attribute>(out, value);
    if (out.size() - valueStart > MAX_XML_VALUE_BYTES) {
        overlongValue("attribute ", name, out.size() - valueStart, required);
        out.resize(valueStart);
        if (!required) {
            out.resize(attributeStart);
            return false;
        }
    }
    out += '"';
    return true;
}

XmlWriter::Mark XmlWriter::mark(XmlElement element) {
    if (finished || !isOpen(element)) {
        misuse("place marked in an element already closed:", "");
        return {};
    }
    closeAbove(element.depth);
    return {this, element.depth, element.serial, out.size(), startOpen, hasText, overlong};
}

bool XmlWriter::overlongSince(const Mark& place) {
    if (place.writer == this && !finished && isOpen({this, place.depth, place.serial})) {
        closeAbove(place.depth);
    }
    return overlong > place.overlong;
}

void XmlWriter::rollBack(const Mark& place) {
    if (place.writer != this || finished || !isOpen({this, place.depth, place.serial})) {
        misuse("return to a place in an element already closed:", "");
        return;
    }
    // Everything after the place lies inside the marked element, which is
    // still open: cutting the text off there leaves it as it was.
    out.resize(place.size);
    depth = static_cast<size_t>(place.depth) + 1;
    startOpen = place.startOpen;
    hasText = place.hasText;
    overlong = place.overlong;
}

bool XmlWriter::finish(std::string& part) {
    if (finished) misuse("part finished twice:", "");
    finished = true;
    while (depth > 1) closeTop();
    // libxml2 reads a part held in memory without dropping what it has read
    // until its last few hundred bytes, and there stops at a start tag of
    // some hundred bytes once more than 10,000,000 bytes lie behind it. Blanks
    // before the root's end tag keep every start tag of a large part out of
    // that tail; they are ignorable white space to every reader.
    if (depth == 1 && !startOpen && out.size() > LARGE_PART_BYTES) {
        out.append(LARGE_PART_TAIL, ' ');
        out += '\n';
    }
    while (depth > 0) closeTop();
    if (misused) {
        part.clear();
        return false;
    }
    part = std::move(out);
    out.clear();
    return true;
}

XmlElement createChild(XmlElement parent, std::string_view name, std::string_view text) {
    if (parent.writer == nullptr) {
        logErrorFormat("Failed to create node: %.*s", static_cast<int>(name.size()), name.data());
        return {};
    }
    return parent.writer->child(parent, name, text);
}

bool addProperty(XmlElement node, std::string_view name, std::string_view value) {
    if (node.writer == nullptr) {
        logErrorFormat("Invalid arguments to add property: %.*s", static_cast<int>(name.size()),
                       name.data());
        return false;
    }
    return node.writer->attribute(node, name, value, false);
}

bool addRequiredProperty(XmlElement node, std::string_view name, std::string_view value) {
    if (node.writer == nullptr) return addProperty(node, name, value);
    return node.writer->attribute(node, name, value, true);
}

bool isWritableAttributeValue(std::string_view value) {
    std::string escaped;
    if (!isPlain(value, ATTRIBUTE_SPECIAL)) {
        appendEscaped<Context::Attribute>(escaped, value);
        value = escaped;
    }
    return !value.empty() && value.size() <= MAX_XML_VALUE_BYTES;
}
