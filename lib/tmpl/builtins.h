// The value computations behind the built-in functions and the operators.
// Type errors are raised through the JSON library; other refusals throw
// std::runtime_error, which the renderer reports as a render error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tmpl/types.h"

namespace tmpl::detail {

bool truthy(const Json& value);

// Nesting depth of a value: 0 for a scalar, 1 for an array or object of
// scalars. Counting stops once it passes limit. Never recurses.
size_t valueDepth(const Json& value, size_t limit);

// Three-way comparison that orders every pair of values (by kind: null,
// boolean, number, object, array, string, binary; then by value; NaN after
// every other number), so sorting never meets an inconsistent order.
int compareJson(const Json& a, const Json& b);

// A number or boolean as an integer: floats truncated toward zero and
// clamped to the 64-bit range. Other kinds raise JSON type error 302.
int64_t toInteger(const Json& value);

// Integer operands of arithmetic: true when both are integers that fit int64_t.
bool bothIntegers(const Json& a, const Json& b, int64_t& x, int64_t& y);

Json add(const Json& a, const Json& b);
Json subtract(const Json& a, const Json& b);
Json multiply(const Json& a, const Json& b);
Json divide(const Json& a, const Json& b);
Json modulo(const Json& a, const Json& b);
Json power(const Json& a, const Json& b);
Json negate(const Json& a);
bool contains(const Json& container, const Json& item);

Json capitalize(const Json& text);
Json lower(const Json& text);
Json upper(const Json& text);
Json divisibleBy(const Json& a, const Json& b);
Json existsIn(const Json& object, const Json& key);
Json toFloat(const Json& value);
Json toInt(const Json& value);
Json join(const Json& list, const Json& separator);
Json length(const Json& value);
Json range(const Json& count);
Json replace(const Json& text, const Json& from, const Json& to);
Json round(const Json& value, const Json& digits);
Json sort(const Json& list);

// The element that min and max pick; null for an empty array or object.
const Json* extreme(const Json& list, bool greatest);

void appendHtmlEscaped(std::string& out, const std::string& text);

}  // namespace tmpl::detail
