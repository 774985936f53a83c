// Element and attribute creation and the number forms of the OFD XML parts.
// Every part writer goes through these, so the rules they enforce (valid
// element names, no empty attributes, numbers without exponents) hold for
// the whole package.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/box.h"

// The namespace of GB/T 33190 documents; every part's root is put into it.
inline constexpr const char* OFD_NAMESPACE = "http://www.ofdspec.org/2016";

// The text without the characters XML 1.0 forbids in a document: C0 controls
// other than tab, line feed and carriage return (NUL included), U+FFFE and
// U+FFFF. Text from templates and data must never make a part unreadable.
std::string stripXmlForbidden(std::string_view text);
// True when stripXmlForbidden would remove something.
bool hasXmlForbidden(std::string_view text);

// A new element in the parent's namespace, appended as its last child, with
// the text as its content when the text is not empty (the text is escaped on
// output, never read as markup, and loses what stripXmlForbidden removes). Null when the parent is
// null, when the name is not a valid XML name (logged as a warning: names can come from the
// document) or when libxml2 cannot make the element (logged as an error).
xmlNode* createChild(xmlNode* parent, const std::string& name, const std::string& text);

// Adds the attribute (without namespace) and returns it; the value loses what
// stripXmlForbidden removes. Null, after logging "Invalid arguments to add
// property: %s\n", when the element is null or the name or the value is empty
// (also when nothing of the value is left).
xmlAttr* addProperty(xmlNode* node, const std::string& name, const std::string& value);

// addProperty for an attribute the schema requires: an empty value is
// written as it is (Title="") instead of being refused.
xmlAttr* addRequiredProperty(xmlNode* node, const std::string& name, const std::string& value);

// True when the text can stand as an element name without a prefix (an XML
// NCName: no blanks, no markup characters, no colon, no leading digit).
bool isValidXmlName(const std::string& name);

// The value with the given number of significant digits, as "%.<digits>g"
// writes it when that needs no exponent; otherwise as a plain decimal with at
// least that precision (1234567 stays 1234567, 2.5e-07 becomes 0.00000025).
// A non-finite value is a fault: it is logged and gives "".
std::string formatSignificant(double value, int digits);

// A single float in the OFD XML: six significant digits, plain decimal.
std::string formatNumber(float value);

// The shortest plain decimal that reads back as exactly this float (12.34f
// gives 12.34): for values that must match what was measured with them.
// A non-finite value is logged and gives "".
std::string formatExact(float value);

// The value with the given number of decimals (0 to 9), trailing zeros and a
// bare point removed: 2.1 with three decimals gives "2.1", 3 gives "3".
std::string formatFixed(float value, int decimals);
// formatFixed's text appended to out, without a string of its own (every
// advance of every line is written so).
void appendFixed(std::string& out, float value, int decimals);

// Floats separated by one blank, each as formatNumber writes it; "" for none.
std::string joinFloats(const std::vector<float>& values);

// x y width height, each as formatNumber writes it.
std::string formatBox(const Box& box);

bool isFiniteBox(const Box& box);
