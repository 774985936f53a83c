// A shared library opened the first time something needs it, and its
// functions reached through a table of function pointers.
//
// Linking a library loads it and everything it needs into every process at
// start; a library that only some runs use can be opened with dlopen instead,
// once, by whichever thread first asks for it. Opener<Table> does that: it
// opens the library on the first call from any thread (later callers wait for
// the first and share its result), has a caller-given function bind the table
// through a Binder, and hands the table out only when every function in it
// was found. When it is not, the reason stays for anyone who asks.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <type_traits>

namespace lazylib {

// Looks up the functions of an open library by name. The first one the
// library lacks is remembered as the reason it cannot be used.
class Binder {
  public:
    Binder(void* handle, const char* library) : handle(handle), library(library) {}

    // Points `function` at the library's `symbol`: false, with failure() set
    // to "<library> has no <symbol>", when the library has no such symbol.
    // Meant to be chained with && so that binding stops at the first miss.
    template <typename Function>
    bool operator()(const char* symbol, Function*& function) {
        function = reinterpret_cast<Function*>(find(symbol));
        return function != nullptr;
    }

    // "<library> has no <symbol>" after a symbol was not found, else "".
    const std::string& failure() const { return missing; }

  private:
    void* find(const char* symbol);

    void* handle;
    const char* library;
    std::string missing;
};

// Binds a table member to the library's `function` (a function or variable
// as its header declares it): the symbol looked up is the declared name, and
// the member must have the declared type, decltype(&function), or the call
// does not compile. Chain with && as Binder's own call.
#define LAZYLIB_BIND(bind, member, function) \
    ::lazylib::bindDeclared<decltype(&function)>(bind, #function, member)

template <typename Declared, typename Member>
bool bindDeclared(Binder& bind, const char* symbol, Member& member) {
    static_assert(std::is_same_v<Declared, Member>,
                  "a table member's type is the library's own declaration: decltype(&function)");
    return bind(symbol, member);
}

// Opens `name` for the life of the process, every symbol resolved now and
// none made visible to other libraries: null when it cannot be opened, with
// the loader's reason in `reason`.
void* open(const char* name, std::string& reason);

template <typename Table>
class Opener {
  public:
    // Fills the table through the binder; true when the table is complete and
    // the library may be used. It runs once, on the opening thread, before
    // any other thread sees the table, so it may also set the library up.
    using Bind = bool (*)(Binder& bind, Table& table);
    // Called once, on the opening thread, with the loader's reason when the
    // library cannot be opened: for a user that reports the failure as it
    // happens instead of asking for it later.
    using OpenFailed = void (*)(const std::string& reason);

    constexpr Opener(const char* name, Bind bind, OpenFailed openFailed = nullptr)
        : name(name), bind(bind), openFailed(openFailed) {}
    Opener(const Opener&) = delete;
    Opener& operator=(const Opener&) = delete;

    // The table, opening the library on the first call. Null when it cannot
    // be opened, lacks a function or the bind function refused it.
    const Table* table() {
        std::call_once(opened, [this] { openAndBind(); });
        return loaded.load(std::memory_order_acquire);
    }

    // Why table() is null (opening the library on the first call): "cannot
    // open <name>: <reason>" or "<name> has no <symbol>"; "" when the table is
    // there, or when the bind function refused it for a reason of its own.
    const std::string& failure() {
        std::call_once(opened, [this] { openAndBind(); });
        return reason;
    }

    // The table when the library was opened and bound by an earlier call,
    // else null; never opens it.
    const Table* tableIfOpened() const { return loaded.load(std::memory_order_acquire); }

  private:
    void openAndBind() {
        std::string loaderReason;
        void* handle = open(name, loaderReason);
        if (handle == nullptr) {
            reason = std::string("cannot open ") + name + ": " + loaderReason;
            if (openFailed != nullptr) openFailed(loaderReason);
            return;
        }
        Binder binder(handle, name);
        const bool complete = bind(binder, functions);
        if (!complete) {
            reason = binder.failure();
            return;
        }
        // Everything bind wrote happens before a thread that loads the table
        // sees it.
        loaded.store(&functions, std::memory_order_release);
    }

    const char* name;
    Bind bind;
    OpenFailed openFailed;
    std::once_flag opened;
    std::atomic<const Table*> loaded{nullptr};
    std::string reason;  // written once, before `opened` is set
    Table functions{};
};

}  // namespace lazylib
