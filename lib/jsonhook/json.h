// The one way to include nlohmann json in this code base.
//
// Every point where the JSON library would throw first calls the handler
// installed with jsonhook::setHandler (an application can log and end the
// process there). Without a handler, or when the handler returns, the error is
// thrown as usual. Including <nlohmann/json.hpp> directly anywhere else would
// give two different definitions of the library's inline functions.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <string>

namespace jsonhook {

using Handler = void (*)(const std::exception& error);

inline std::atomic<Handler> currentHandler{nullptr};

inline void setHandler(Handler handler) {
    currentHandler.store(handler);
}

// Where the work of this thread stands, for the text of its errors: while a
// Context is set, every error the library raises on the thread ends with
// what it describes (a template's row and column, say), so that an error
// met deep inside a caller's work still says where it came from.
struct Context {
    std::string (*describe)(const void* data) = nullptr;
    const void* data = nullptr;
};

inline thread_local const Context* currentContext = nullptr;

// The text the thread's context adds to an error; "" without one.
inline std::string contextText() {
    const Context* context = currentContext;
    return context != nullptr && context->describe != nullptr ? context->describe(context->data)
                                                              : std::string();
}

// Sets the thread's context for its life (null: none), then restores the one before.
class ScopedContext {
  public:
    explicit ScopedContext(const Context* context) : saved(currentContext) {
        currentContext = context;
    }
    ~ScopedContext() { currentContext = saved; }
    ScopedContext(const ScopedContext&) = delete;
    ScopedContext& operator=(const ScopedContext&) = delete;

  private:
    const Context* saved;
};

template <class Error>
[[noreturn]] void raise(const Error& error) {
    // The library's own errors but those of parsing, which carry a place of
    // their own, are raised again with the context at the end of their text.
    if constexpr (
        requires { Error::create(error.id, std::string(), nullptr); } &&
        !requires { error.byte; }) {
        if (currentContext != nullptr) {
            const std::string added = contextText();
            const std::string what = error.what();
            const size_t head = what.find("] ");
            const std::string message = head == std::string::npos ? what : what.substr(head + 2);
            const Error placed = Error::create(error.id, message + added, nullptr);
            ScopedContext none(nullptr);
            raise(placed);
        }
    }
    if (Handler handler = currentHandler.load()) handler(error);
    throw error;
}

}  // namespace jsonhook

#define JSON_THROW_USER(exception) ::jsonhook::raise(exception)
#include <nlohmann/json.hpp>

namespace jsonhook {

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
