// The one way to include nlohmann json in this code base.
//
// Every point where the JSON library would throw first calls the handler
// installed with jsonhook::setHandler (an application can log and end the
// process there). Without a handler, or when the handler returns, the error is
// thrown as usual. Including <nlohmann/json.hpp> directly anywhere else would
// give two different definitions of the library's inline functions.
#pragma once

#include <atomic>
#include <exception>

namespace jsonhook {

using Handler = void (*)(const std::exception& error);

inline std::atomic<Handler> currentHandler{nullptr};

inline void setHandler(Handler handler) {
    currentHandler.store(handler);
}

template <class Error>
[[noreturn]] void raise(const Error& error) {
    if (Handler handler = currentHandler.load()) handler(error);
    throw error;
}

}  // namespace jsonhook

#define JSON_THROW_USER(exception) ::jsonhook::raise(exception)
#include <nlohmann/json.hpp>
