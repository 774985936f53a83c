#include "ofd/xml_helpers.h"

#include <libxml/xmlstring.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/logger.h"

namespace {

const xmlChar* xml(const std::string& text) {
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

// Drops trailing zeros after a decimal point, and the point when nothing is left after it.
void trimFraction(std::string& text) {
    if (text.find('.') == std::string::npos) return;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
}

// Length of the forbidden character at text[i], 0 when there is none there.
size_t forbiddenAt(std::string_view text, size_t i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20) return byte == '\t' || byte == '\n' || byte == '\r' ? 0 : 1;
    // U+FFFE and U+FFFF are EF BF BE and EF BF BF.
    if (byte == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
        return 3;
    }
    return 0;
}

}  // namespace

bool hasXmlForbidden(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (forbiddenAt(text, i) != 0) return true;
    }
    return false;
}

std::string stripXmlForbidden(std::string_view text) {
    std::string out;
    size_t kept = 0;  // text[kept, i) is still to be copied
    for (size_t i = 0; i < text.size();) {
        const size_t skip = forbiddenAt(text, i);
        if (skip == 0) {
            ++i;
            continue;
        }
        out.append(text.substr(kept, i - kept));
        i += skip;
        kept = i;
    }
    if (kept == 0) return std::string(text);
    out.append(text.substr(kept));
    return out;
}

xmlNode* createChild(xmlNode* parent, const std::string& name, const std::string& text) {
    if (parent == nullptr) {
        logErrorFormat("Failed to create node: %s\n", name.c_str());
        return nullptr;
    }
    // libxml2 writes an element name exactly as given, so a name taken from
    // the document could otherwise inject markup into the part.
    if (!isValidXmlName(name)) {
        logWarnFormat("element name '%s' is not a valid XML name; element left out", name.c_str());
        return nullptr;
    }
    xmlNode* node = xmlNewNode(parent->ns, xml(name));
    if (node == nullptr) {
        logErrorFormat("Failed to create node: %s\n", name.c_str());
        return nullptr;
    }
    // xmlNodeAddContent stores the text as it is; xmlNodeSetContent would parse
    // "&" as the start of an entity reference and lose or mangle such text.
    if (!text.empty()) {
        xmlNodeAddContent(node, hasXmlForbidden(text) ? xml(stripXmlForbidden(text)) : xml(text));
    }
    xmlAddChild(parent, node);
    return node;
}

xmlAttr* addProperty(xmlNode* node, const std::string& name, const std::string& value) {
    // Values are nearly always clean: they are copied only when they are not.
    if (hasXmlForbidden(value)) return addProperty(node, name, stripXmlForbidden(value));
    if (node == nullptr || name.empty() || value.empty()) {
        logErrorFormat("Invalid arguments to add property: %s\n", name.c_str());
        return nullptr;
    }
    return xmlNewProp(node, xml(name), xml(value));
}

xmlAttr* addRequiredProperty(xmlNode* node, const std::string& name, const std::string& value) {
    if (hasXmlForbidden(value)) return addRequiredProperty(node, name, stripXmlForbidden(value));
    if (node == nullptr || name.empty() || !value.empty()) return addProperty(node, name, value);
    return xmlNewProp(node, xml(name), xml(value));
}

bool isValidXmlName(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    // The names the writers use are ASCII letters, digits and a few marks:
    // those are settled here, anything else by libxml2's full rules.
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    bool plain = letter(name[0]) || name[0] == '_';
    for (size_t i = 1; plain && i < name.size(); ++i) {
        const char c = name[i];
        plain = letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    }
    return plain || xmlValidateNCName(xml(name), 0) == 0;
}

std::string formatSignificant(double value, int digits) {
    if (!std::isfinite(value)) {
        logErrorFormat("non-finite number %f cannot be written", value);
        return "";
    }
    // std::to_chars writes what "%.<digits>g" writes, several times faster
    // (path data holds thousands of numbers).
    char buffer[400];
    const auto general =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    std::string text(buffer, general.ec == std::errc() ? general.ptr : buffer);
    if (general.ec == std::errc() && text.find('e') == std::string::npos) return text;
    // Exponent form: write the same value as a plain decimal. Large values get
    // all their integer digits; small ones enough decimals for the requested
    // significant digits. A float is below 3.5e38 and above 1e-45 in magnitude,
    // a double below 1.8e308, so the buffer holds every case.
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    const int decimals = exponent >= digits ? 0 : digits - 1 - exponent;
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    text = buffer;
    trimFraction(text);
    return text;
}

std::string formatNumber(float value) {
    return formatSignificant(static_cast<double>(value), 6);
}

std::string formatExact(float value) {
    if (!std::isfinite(value)) {
        logErrorFormat("non-finite number %f cannot be written", static_cast<double>(value));
        return "";
    }
    char buffer[128];  // the longest fixed form of a float has 39 integer digits
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

std::string formatFixed(float value, int decimals) {
    std::string text;
    appendFixed(text, value, decimals);
    return text;
}

void appendFixed(std::string& out, float value, int decimals) {
    // std::to_chars with a precision writes what "%.*f" writes, without the
    // locale and format parsing of printf.
    char buffer[64];  // a float has at most 39 integer digits, 9 decimals
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                      std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return;
    char* end = result.ptr;
    if (std::find(buffer, end, '.') != end) {
        while (end[-1] == '0') --end;
        if (end[-1] == '.') --end;
    }
    out.append(buffer, end);
}

std::string joinFloats(const std::vector<float>& values) {
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ' ';
        out += formatNumber(values[i]);
    }
    return out;
}

std::string formatBox(const Box& box) {
    return formatNumber(box.x) + " " + formatNumber(box.y) + " " + formatNumber(box.width) + " " +
           formatNumber(box.height);
}

bool isFiniteBox(const Box& box) {
    return std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.width) &&
           std::isfinite(box.height);
}
