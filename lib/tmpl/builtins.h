// The value computations behind the built-in functions and the operators.
// Type errors are raised through the JSON library; other refusals throw
// std::runtime_error, which the renderer reports as a render error. Functions
// that build strings take the room left for the value and throw
// ValueTooLarge before building one that would not fit in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tmpl/types.h"

namespace tmpl::detail {

using tmpl::ValueTooLarge;

// What the cap on built values counts beyond the text of strings and keys,
// near what memory they take: each element of an array, each member of an
// object, and each string, array or object held in another (its allocation).
inline constexpr size_t ARRAY_ITEM_BYTES = sizeof(Json);
inline constexpr size_t OBJECT_MEMBER_BYTES = 48;
inline constexpr size_t HELD_VALUE_BYTES = 48;

// What a value costs beyond its content when another holds it.
inline size_t heldBytes(const Json& value) {
    return value.is_string() || value.is_structured() ? HELD_VALUE_BYTES : 0;
}

// Bytes a value holds as the cap on built values counts them: a string its
// length, an array or object what its elements and members cost, keys and
// held values included; other scalars nothing. Counting stops once it passes
// limit. Never recurses.
size_t valueBytes(const Json& value, size_t limit);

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
Json join(const Json& list, const Json& separator, size_t room);
Json length(const Json& value);
Json range(const Json& count);
Json replace(const Json& text, const Json& from, const Json& to, size_t room);
Json round(const Json& value, const Json& digits);
Json sort(const Json& list);

// The element that min and max pick; null for an empty array or object.
const Json* extreme(const Json& list, bool greatest);

void appendHtmlEscaped(std::string& out, const std::string& text);

}  // namespace tmpl::detail
