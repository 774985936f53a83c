// Value and callback types shared by the engine's interface and its parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "jsonhook/json.h"

namespace tmpl {

// Every value in the engine; objects keep their members in insertion order.
using Json = jsonhook::OrderedJson;

// The evaluated arguments of a call, one pointer per argument, valid during
// the call, with what the render allows the call and what it did.
struct Arguments : std::vector<const Json*> {
    // Bytes the result may take as the cap on built values counts them (a
    // string its length). A callback whose result could be larger throws
    // ValueTooLarge before it builds it.
    size_t room = SIZE_MAX;
    // Work the call did beyond reading its arguments and making its result,
    // in the units of the render's work count (about a byte copied each). A
    // callback that spends much more than that on each byte adds it here.
    uint64_t work = 0;
};

// Thrown by a callback, and by the engine's own functions, whose result
// would not fit in the room left for it: reported as the values cap passed.
struct ValueTooLarge {};

using Callback = std::function<Json(Arguments& args)>;
using VoidCallback = std::function<void(Arguments& args)>;

// Supplies the text of a template that an include or extends names and that
// is neither registered nor readable as a file. `directory` is the including
// template's directory (with its trailing '/', or empty). nullopt: no such template.
using IncludeCallback = std::function<std::optional<std::string>(const std::string& directory,
                                                                 const std::string& name)>;

// Values nested deeper than this are refused unless the environment says otherwise.
inline constexpr size_t DEFAULT_MAX_VALUE_DEPTH = 512;

// Argument count of a callback that accepts any number of arguments.
inline constexpr int VARIADIC = -1;

}  // namespace tmpl
