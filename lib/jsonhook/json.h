// The one way to include nlohmann json in this code base.
//
// Every point where the JSON library would throw first calls the handler
// installed with jsonhook::setHandler (an application can log and end the
// process there). Without a handler, or when the handler returns, the error is
// thrown as usual. Including <nlohmann/json.hpp> directly anywhere else would
// give two different definitions of the library's inline functions.
#pragma once

#include "jsonhook/hook.h"

#define JSON_THROW_USER(exception) ::jsonhook::raise(exception)
#include <nlohmann/json.hpp>

#include "jsonhook/ordered_map.h"

namespace jsonhook {

// JSON whose objects keep their members in the order they were added (the
// order of a file), found by key through an index. Use it in place of
// nlohmann::ordered_json, whose objects find a key by scanning every member.
using OrderedJson = nlohmann::basic_json<OrderedMap>;

}  // namespace jsonhook
