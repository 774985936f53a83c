// The error path of the JSON library: the handler called where it would
// throw, and the context that ends the text of its errors. Code outside this
// library includes jsonhook/json.h.
#pragma once

#include <atomic>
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
