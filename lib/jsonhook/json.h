// The one way to include nlohmann json in this code base.
//
// Every point where the JSON library would throw first calls the handler
// installed with jsonhook::setHandler (an application can log and end the
// process there). Without a handler, or when the handler returns, the error is
// thrown as usual. Including <nlohmann/json.hpp> directly anywhere else would
// give two different definitions of the library's inline functions.
#pragma once

#include <cstddef>

#include "jsonhook/hook.h"

#define JSON_THROW_USER(exception) ::jsonhook::raise(exception)
#include <nlohmann/json.hpp>

#include "jsonhook/ordered_map.h"

namespace jsonhook {

// JSON whose objects keep their members in the order they were added (the
// order of a file), found by key through an index. Use it in place of
// nlohmann::ordered_json, whose objects find a key by scanning every member.
using OrderedJson = nlohmann::basic_json<OrderedMap>;

// Deepest nesting that release frees on the call stack; a value nested deeper
// is left, below that level, to the library's own destructor.
inline constexpr size_t RELEASE_DEPTH = 1024;

// Frees every element of an array or object without allocating, leaving the
// value an empty array or object. The library's destructor first moves all the
// elements into a vector of its own (so that deep nesting cannot overflow the
// stack), and that allocation fails once memory has run out: inside a
// destructor, which ends the process. Here the deepest elements are freed
// first, one call per level of nesting, so that every value the library then
// destroys is empty and its destructor allocates nothing.
template <class Json>
void release(Json& value, size_t depth = 0) noexcept {
    if (depth >= RELEASE_DEPTH) return;
    if (auto* items = value.template get_ptr<typename Json::array_t*>()) {
        for (Json& item : *items) release(item, depth + 1);
        items->clear();
    } else if (auto* members = value.template get_ptr<typename Json::object_t*>()) {
        for (auto& member : *members) release(member.second, depth + 1);
        members->clear();
    }
}

// Releases a value when it goes out of scope, on an exception too: for a
// value that may be large (the data of a run), which memory running out must
// not keep from being freed.
template <class Json>
class ReleaseAtEnd {
  public:
    explicit ReleaseAtEnd(Json& value) : value(value) {}
    ~ReleaseAtEnd() { release(value); }
    ReleaseAtEnd(const ReleaseAtEnd&) = delete;
    ReleaseAtEnd& operator=(const ReleaseAtEnd&) = delete;

  private:
    Json& value;
};

}  // namespace jsonhook
