// The text rules and the number forms of the OFD XML parts. Every part writer
// goes through these (and ofd/xml/xml_writer.h), so the rules they enforce (no
// characters XML forbids, valid element names, numbers without exponents)
// hold for the whole package.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/box.h"

// The namespace of GB/T 33190 documents; every part's root is put into it.
inline constexpr const char* OFD_NAMESPACE = "http://www.ofdspec.org/2016";

// The text without the characters XML 1.0 forbids in a document: C0 controls
// other than tab, line feed and carriage return (NUL included), U+FFFE and
// U+FFFF. Text from templates and data must never make a part unreadable.
std::string stripXmlForbidden(std::string_view text);
// True when stripXmlForbidden would remove something.
bool hasXmlForbidden(std::string_view text);

// Whether the text can stand as an element name without a prefix: an XML
// 1.0 Name without a colon (no blanks, no markup characters, no leading
// digit), of the name characters of XML 1.0's fourth edition, which every
// XML 1.0 reader takes, in well-formed UTF-8 (ofd/xml/xml_name.cpp).
bool isValidXmlName(std::string_view name);

// The value with the given number of significant digits, as "%.<digits>g"
// writes it when that needs no exponent; otherwise as a plain decimal with at
// least that precision (1234567 stays 1234567, 2.5e-07 becomes 0.00000025).
// A non-finite value is a fault: it is logged and gives "".
std::string formatSignificant(double value, int digits);

// formatSignificant's text appended to out (nothing for a non-finite value,
// which is logged).
void appendSignificant(std::string& out, double value, int digits);

// A single float in the OFD XML: six significant digits, plain decimal.
std::string formatNumber(float value);
void appendNumber(std::string& out, float value);

// The shortest plain decimal that reads back as exactly this float (12.34f
// gives 12.34): for values that must match what was measured with them.
// A non-finite value is logged and gives "".
std::string formatExact(float value);
void appendExact(std::string& out, float value);

// The value with the given number of decimals (0 to 9), trailing zeros and a
// bare point removed: 2.1 with three decimals gives "2.1", 3 gives "3".
std::string formatFixed(float value, int decimals);
// formatFixed's text appended to out, without a string of its own (every
// advance of every line is written so).
void appendFixed(std::string& out, float value, int decimals);

// Floats separated by one blank, each as formatNumber writes it; "" for none.
std::string joinFloats(const std::vector<float>& values);
void appendFloats(std::string& out, const float* values, size_t count);

// x y width height, each as formatNumber writes it.
std::string formatBox(const Box& box);
void appendBox(std::string& out, const Box& box);

bool isFiniteBox(const Box& box);
