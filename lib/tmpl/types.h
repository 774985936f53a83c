// Value and callback types shared by the engine's interface and its parts.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "jsonhook/json.h"

namespace tmpl {

// Every value in the engine; objects keep their members in insertion order.
using Json = nlohmann::ordered_json;

// The evaluated arguments of a call, one pointer per argument, valid during the call.
using Arguments = std::vector<const Json*>;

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
