/*
 * Value helpers for the template renderer: ordering and truthiness of JSON values, size and depth
 * estimates, arithmetic that stays integral when it can, and string and list built-ins. Functions
 * that build strings take a room in bytes and throw ValueTooLarge before passing it. Operands of
 * the wrong kind surface as the JSON library's type errors from get, and zero divisors and
 * unreadable numbers as std::runtime_error.
 */
#include "tmpl/builtins.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "tmpl/bounded_dump.h"
#include "tmpl/finder.h"

namespace tmpl::detail {
namespace {

using value_t = nlohmann::json::value_t;

constexpr int64_t INT64_HIGH = std::numeric_limits<int64_t>::max();
constexpr int64_t INT64_LOW = std::numeric_limits<int64_t>::min();

// The order across kinds: null, boolean, numbers, object, array, string, binary; all numeric kinds
// share one rank so that 1 and 1.0 compare by value.
int rank(const Json& value) {
    switch (value.type()) {
        case value_t::null:
            return 0;
        case value_t::boolean:
            return 1;
        case value_t::number_integer:
        case value_t::number_unsigned:
        case value_t::number_float:
            return 2;
        case value_t::object:
            return 3;
        case value_t::array:
            return 4;
        case value_t::string:
            return 5;
        case value_t::binary:
            return 6;
        default:
            return 7;
    }
}

template <typename T>
int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareNumbers(const Json& a, const Json& b) {
    // Any float operand means comparing as double; NaN equals NaN and sorts above every number,
    // which keeps the order total for sort.
    if (a.is_number_float() || b.is_number_float()) {
        const double x = a.get<double>();
        const double y = b.get<double>();
        const bool nanX = std::isnan(x);
        const bool nanY = std::isnan(y);
        if (nanX || nanY) return nanX == nanY ? 0 : (nanX ? 1 : -1);
        return threeWay(x, y);
    }
    const bool unsignedA = a.is_number_unsigned();
    const bool unsignedB = b.is_number_unsigned();
    if (unsignedA && unsignedB) return threeWay(a.get<uint64_t>(), b.get<uint64_t>());
    if (!unsignedA && !unsignedB) return threeWay(a.get<int64_t>(), b.get<int64_t>());
    // Mixed signedness: a negative signed value is below every unsigned one, otherwise both
    // compare as uint64 so unsigned values above INT64_MAX are not cut down.
    if (unsignedA) {
        const int64_t y = b.get<int64_t>();
        return y < 0 ? 1 : threeWay(a.get<uint64_t>(), static_cast<uint64_t>(y));
    }
    const int64_t x = a.get<int64_t>();
    return x < 0 ? -1 : threeWay(static_cast<uint64_t>(x), b.get<uint64_t>());
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char asciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The text a number conversion reads: leading blanks and a '+' sign are skipped.
std::string_view numberText(const std::string& text) {
    std::string_view view(text);
    while (!view.empty() && isSpace(view.front())) view.remove_prefix(1);
    // The '+' goes only when a '-' does not follow it, so "+-5" still fails rather than reading as
    // -5; a lone "+" is kept and fails too.
    if (view.size() > 1 && view.front() == '+' && view[1] != '-') view.remove_prefix(1);
    return view;
}

// The string a text argument holds; any other kind raises the library's type error.
const std::string& textOf(const Json& value) {
    if (!value.is_string()) (void)value.get<std::string>();
    return value.get_ref<const std::string&>();
}

}  // namespace

// Counts string bytes, per-member and per-item overhead and heldBytes of every child, with an
// explicit stack rather than recursion. The walk stops once the total passes limit, so a result
// above limit means only "too large", not the exact size. A top-level string counts its length;
// any other scalar counts 0.
size_t valueBytes(const Json& value, size_t limit) {
    if (value.is_string()) return value.get_ref<const std::string&>().size();
    if (!value.is_structured()) return 0;
    std::vector<const Json*> pending{&value};
    size_t total = 0;
    const auto held = [&](const Json& child) {
        total += heldBytes(child);
        if (child.is_string()) {
            total += child.get_ref<const std::string&>().size();
        } else if (child.is_structured()) {
            pending.push_back(&child);
        }
    };
    while (!pending.empty() && total <= limit) {
        const Json& current = *pending.back();
        pending.pop_back();
        if (current.is_object()) {
            for (auto it = current.begin(); it != current.end(); ++it) {
                total += OBJECT_MEMBER_BYTES + it.key().size();
                held(*it);
            }
        } else {
            for (const Json& child : current) {
                total += ARRAY_ITEM_BYTES;
                held(child);
            }
        }
    }
    return total;
}

// Scalars are 0, [] is 1, [[1]] is 2; the walk returns as soon as one branch passes limit, so a
// result above limit need not be the true depth.
size_t valueDepth(const Json& value, size_t limit) {
    if (!value.is_structured()) return 0;
    std::vector<std::pair<const Json*, size_t>> pending{{&value, 1}};
    size_t deepest = 0;
    while (!pending.empty()) {
        const auto [current, depth] = pending.back();
        pending.pop_back();
        if (depth > deepest) {
            deepest = depth;
            if (deepest > limit) return deepest;
        }
        for (const Json& child : *current) {
            if (child.is_structured()) pending.emplace_back(&child, depth + 1);
        }
    }
    return deepest;
}

// Zero, null and the empty string are false; arrays, objects and anything else are false only when
// empty.
bool truthy(const Json& value) {
    switch (value.type()) {
        case value_t::boolean:
            return value.get<bool>();
        case value_t::number_integer:
            return value.get<int64_t>() != 0;
        case value_t::number_unsigned:
            return value.get<uint64_t>() != 0;
        case value_t::number_float:
            return value.get<double>() != 0.0;
        case value_t::null:
            return false;
        case value_t::string:
            return !value.get_ref<const std::string&>().empty();
        default:
            return !value.empty();
    }
}

// Arrays and objects compare element by element in iteration order, an object member by key and
// then value; when one is a prefix of the other, the shorter comes first.
int compareJson(const Json& a, const Json& b) {
    const int rankA = rank(a);
    const int rankB = rank(b);
    if (rankA != rankB) return threeWay(rankA, rankB);
    switch (a.type()) {
        case value_t::boolean:
            return threeWay(a.get<bool>(), b.get<bool>());
        case value_t::number_integer:
        case value_t::number_unsigned:
        case value_t::number_float:
            return compareNumbers(a, b);
        case value_t::string:
            return threeWay(a.get_ref<const std::string&>(), b.get_ref<const std::string&>());
        case value_t::array: {
            const size_t common = std::min(a.size(), b.size());
            for (size_t i = 0; i < common; ++i) {
                if (const int order = compareJson(a[i], b[i])) return order;
            }
            return threeWay(a.size(), b.size());
        }
        case value_t::object: {
            auto itA = a.begin();
            auto itB = b.begin();
            for (; itA != a.end() && itB != b.end(); ++itA, ++itB) {
                if (const int order = threeWay(itA.key(), itB.key())) return order;
                if (const int order = compareJson(itA.value(), itB.value())) return order;
            }
            return threeWay(a.size(), b.size());
        }
        case value_t::binary:
            return threeWay(a.get_binary(), b.get_binary());
        default:
            return 0;
    }
}

// Saturating conversion: floats truncate toward zero, NaN gives 0, booleans give 0 or 1.
int64_t toInteger(const Json& value) {
    switch (value.type()) {
        case value_t::number_unsigned: {
            const uint64_t number = value.get<uint64_t>();
            return number > static_cast<uint64_t>(INT64_HIGH) ? INT64_HIGH
                                                              : static_cast<int64_t>(number);
        }
        case value_t::number_integer:
            return value.get<int64_t>();
        case value_t::number_float: {
            const double number = value.get<double>();
            if (std::isnan(number)) return 0;
            // The literal rounds to exactly 2^63, so every value that cannot be cast saturates
            // here instead.
            if (number >= 9223372036854775807.0) return INT64_HIGH;
            if (number <= -9223372036854775808.0) return INT64_LOW;
            return static_cast<int64_t>(number);
        }
        case value_t::boolean:
            return value.get<bool>() ? 1 : 0;
        default:
            return value.get<int64_t>();  // raises the library's type error
    }
}

// False for floats, for unsigned values above INT64_MAX and for other kinds, which sends callers
// to the double path.
bool bothIntegers(const Json& a, const Json& b, int64_t& x, int64_t& y) {
    const auto fits = [](const Json& value, int64_t& out) {
        if (value.is_number_unsigned()) {
            const uint64_t number = value.get<uint64_t>();
            if (number > static_cast<uint64_t>(INT64_HIGH)) return false;
            out = static_cast<int64_t>(number);
            return true;
        }
        if (value.is_number_integer()) {
            out = value.get<int64_t>();
            return true;
        }
        return false;
    };
    return fits(a, x) && fits(b, y);
}

// Integer arithmetic stays integral unless it would overflow; then, like
// every other mix of operands, it is done in floating point.
Json add(const Json& a, const Json& b) {
    // Two strings concatenate; a string with a number falls through to get<double>, which throws.
    if (a.is_string() && b.is_string()) {
        return a.get_ref<const std::string&>() + b.get_ref<const std::string&>();
    }
    int64_t x, y, result;
    // INT64_MAX + 1 overflows and comes out as the double 9.223372036854776e18.
    if (bothIntegers(a, b, x, y) && !__builtin_add_overflow(x, y, &result)) return result;
    return a.get<double>() + b.get<double>();
}

Json subtract(const Json& a, const Json& b) {
    int64_t x, y, result;
    if (bothIntegers(a, b, x, y) && !__builtin_sub_overflow(x, y, &result)) return result;
    return a.get<double>() - b.get<double>();
}

Json multiply(const Json& a, const Json& b) {
    int64_t x, y, result;
    if (bothIntegers(a, b, x, y) && !__builtin_mul_overflow(x, y, &result)) return result;
    return a.get<double>() * b.get<double>();
}

// Always floating point: 6 / 3 gives 2.0.
Json divide(const Json& a, const Json& b) {
    const double divisor = b.get<double>();
    if (divisor == 0) throw std::runtime_error("division by zero");
    return a.get<double>() / divisor;
}

Json modulo(const Json& a, const Json& b) {
    int64_t x, y;
    if (bothIntegers(a, b, x, y)) {
        if (y == 0) throw std::runtime_error("modulo by zero");
        // Any x % -1 is 0, and INT64_MIN % -1 would overflow, so -1 is answered directly;
        // otherwise the sign follows the dividend, -7 % 3 giving -1.
        return y == -1 ? 0 : x % y;
    }
    const double divisor = b.get<double>();
    if (divisor == 0) throw std::runtime_error("modulo by zero");
    return std::fmod(a.get<double>(), divisor);
}

// Square and multiply: for 2^10 the steps square factor to 4, set result to 4, square to 16 then
// 256, and finish with 4 * 256 = 1024. Negative exponents and overflow use std::pow.
Json power(const Json& a, const Json& b) {
    int64_t base, exponent;
    if (bothIntegers(a, b, base, exponent) && exponent >= 0) {
        int64_t result = 1;
        int64_t factor = base;
        bool overflow = false;
        for (int64_t e = exponent; e > 0 && !overflow; e >>= 1) {
            if ((e & 1) != 0) overflow = __builtin_mul_overflow(result, factor, &result);
            // No squaring after the last bit, so a square nobody needs cannot force the double
            // path.
            if (e > 1 && !overflow) overflow = __builtin_mul_overflow(factor, factor, &factor);
        }
        if (!overflow) return result;
    }
    return std::pow(a.get<double>(), b.get<double>());
}

Json negate(const Json& a) {
    int64_t x, unused;
    // -INT64_MIN cannot be represented, so it negates as a double.
    if (bothIntegers(a, a, x, unused) && x != INT64_LOW) return -x;
    return -a.get<double>();
}

// Element equality for arrays, key presence for objects (string items only), substring search for
// strings, false for null, plain equality otherwise.
bool contains(const Json& container, const Json& item) {
    switch (container.type()) {
        case value_t::array:
            return std::find(container.begin(), container.end(), item) != container.end();
        case value_t::object:
            return item.is_string() && container.contains(item.get_ref<const std::string&>());
        case value_t::string: {
            if (!item.is_string()) return false;
            const Finder finder(item.get_ref<const std::string&>());
            return finder.find(container.get_ref<const std::string&>()) != std::string::npos;
        }
        case value_t::null:
            return false;
        default:
            return container == item;
    }
}

// ASCII only: bytes outside A-Z and a-z, including every byte of a multibyte UTF-8 character, stay
// as they are.
Json capitalize(const Json& text) {
    std::string result = text.get<std::string>();
    for (size_t i = 0; i < result.size(); ++i) {
        result[i] = i == 0 ? asciiUpper(result[i]) : asciiLower(result[i]);
    }
    return result;
}

Json lower(const Json& text) {
    std::string result = text.get<std::string>();
    std::transform(result.begin(), result.end(), result.begin(), asciiLower);
    return result;
}

Json upper(const Json& text) {
    std::string result = text.get<std::string>();
    std::transform(result.begin(), result.end(), result.begin(), asciiUpper);
    return result;
}

// Operands are truncated first, so divisibleBy(7.9, 7) is true; -1 is answered directly as in
// modulo.
Json divisibleBy(const Json& a, const Json& b) {
    const int64_t number = toInteger(a);
    const int64_t divisor = toInteger(b);
    if (divisor == 0) return false;
    if (divisor == -1) return true;
    return number % divisor == 0;
}

// A key that is not a string throws; a container that is not an object gives false.
Json existsIn(const Json& object, const Json& key) {
    const std::string name = key.get<std::string>();
    return object.is_object() && object.contains(name);
}

Json toFloat(const Json& value) {
    if (value.is_number()) return value.get<double>();
    const std::string text = value.get<std::string>();
    const std::string_view digits = numberText(text);
    double result = 0;
    // The end pointer is ignored, so trailing text is allowed: " +7" gives 7, "1.5e3x" gives 1500.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
    (void)end;
    if (error != std::errc()) throw std::runtime_error("cannot convert '" + text + "' to a float");
    return result;
}

Json toInt(const Json& value) {
    if (value.is_number()) return toInteger(value);
    const std::string text = value.get<std::string>();
    const std::string_view digits = numberText(text);
    int64_t result = 0;
    // Reading stops at the first non-digit, so "3.9" gives 3 and "12abc" gives 12; values out of
    // int64 range set an error and throw.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
    (void)end;
    if (error != std::errc()) {
        throw std::runtime_error("cannot convert '" + text + "' to an integer");
    }
    return result;
}

// String items go in raw, other items as JSON text written by dump into result itself, so
// separators, strings and dumps share one room. Object lists join their values; null gives ""; any
// other scalar gives its own text alone.
Json join(const Json& list, const Json& separator, size_t room) {
    const std::string& sep = textOf(separator);
    std::string result;
    DumpWriter dump(result, room);
    const auto append = [&](const Json& item, bool first) {
        if (!first) {
            // Comparing with the room left avoids overflow; every step keeps result.size() <=
            // room.
            if (sep.size() > room - result.size()) throw ValueTooLarge{};
            result += sep;
        }
        if (item.is_string()) {
            const std::string& text = item.get_ref<const std::string&>();
            if (text.size() > room - result.size()) throw ValueTooLarge{};
            result += text;
        } else if (!dump.append(item)) {
            throw ValueTooLarge{};
        }
    };
    if (list.is_array() || list.is_object()) {
        bool first = true;
        for (const Json& item : list) {
            append(item, first);
            first = false;
        }
    } else if (!list.is_null()) {
        append(list, true);
    }
    return result;
}

// Strings count bytes, not characters; other kinds report the library's size().
Json length(const Json& value) {
    if (value.is_string()) return value.get_ref<const std::string&>().size();
    return value.size();
}

// Counts of zero or below give an empty array; floats are truncated first.
Json range(const Json& count) {
    const int64_t n = toInteger(count);
    Json::array_t items;
    if (n > 0) {
        items.reserve(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i) items.emplace_back(i);
    }
    return items;
}

// Every occurrence, left to right, without overlaps. The occurrences are
// counted first, so that the result is sized once and refused before it is made.
Json replace(const Json& text, const Json& from, const Json& to, size_t room) {
    const std::string& source = textOf(text);
    const std::string& pattern = textOf(from);
    const std::string& replacement = textOf(to);
    // An empty pattern leaves the text unchanged.
    if (pattern.empty()) {
        if (source.size() > room) throw ValueTooLarge{};
        return source;
    }
    const Finder finder(pattern);
    size_t count = 0;
    for (size_t at = finder.find(source); at != std::string::npos;
         at = finder.find(source, at + pattern.size())) {
        ++count;
    }
    if (count == 0) {
        if (source.size() > room) throw ValueTooLarge{};
        return source;
    }
    // The size of the result, computed without overflow.
    const size_t kept = source.size() - count * pattern.size();
    // Tests kept + count * replacement.size() > room without multiplying: for "aXbX", "X" to "YYY"
    // and a room of 7, kept is 2, (7 - 2) / 3 is 1, and 2 > 1 refuses a result of 8 bytes.
    if (kept > room || (replacement.size() != 0 && count > (room - kept) / replacement.size())) {
        throw ValueTooLarge{};
    }
    std::string result;
    result.reserve(kept + count * replacement.size());
    size_t done = 0;
    for (size_t at = finder.find(source); at != std::string::npos;
         at = finder.find(source, at + pattern.size())) {
        result.append(source, done, at - done);
        result += replacement;
        done = at + pattern.size();
    }
    result.append(source, done, std::string::npos);
    return result;
}

Json round(const Json& value, const Json& digits) {
    const double number = value.get<double>();
    // With 0 places the result is an integer when it fits; infinity and NaN fail the range test
    // and stay double.
    const int64_t places = std::clamp<int64_t>(toInteger(digits), -400, 400);
    if (places == 0) {
        const double rounded = std::round(number);
        if (rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0) {
            return static_cast<int64_t>(rounded);
        }
        return rounded;
    }
    const double scale = std::pow(10.0, static_cast<double>(places));
    const double rounded = std::round(number * scale) / scale;
    // round(1.2345, 2) scales to 123.45, rounds to 123, gives 1.23; round(1234, -2) gives 1200.
    // When scaling overflows or the scale underflows to 0, the result is not finite and the input
    // comes back unchanged.
    return std::isfinite(rounded) ? rounded : number;
}

Json sort(const Json& list) {
    auto items = list.get<std::vector<Json>>();
    // Stable, so items that compare equal, such as 1 and 1.0, keep their order.
    std::stable_sort(items.begin(), items.end(),
                     [](const Json& a, const Json& b) { return compareJson(a, b) < 0; });
    return items;
}

// Null and empty containers give nullptr, any other scalar gives itself, and ties keep the first
// item; the pointer is into list and lives as long as it.
const Json* extreme(const Json& list, bool greatest) {
    if (list.is_null()) return nullptr;
    if (!list.is_array() && !list.is_object()) return &list;
    const Json* best = nullptr;
    for (const Json& item : list) {
        if (best == nullptr) {
            best = &item;
            continue;
        }
        const int order = compareJson(item, *best);
        if (greatest ? order > 0 : order < 0) best = &item;
    }
    return best;
}

// Each byte is looked at alone; only the five characters below are escaped.
void appendHtmlEscaped(std::string& out, const std::string& text) {
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
}

}  // namespace tmpl::detail
