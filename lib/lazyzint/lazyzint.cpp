#include "lazyzint/lazyzint.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace lazyzint {
namespace {

// The library's run-time name (its ABI version is in the name).
constexpr const char* LIBRARY_NAME = "libzint.so.2.11";

std::once_flag opened;
std::atomic<const Library*> loaded{nullptr};
std::string failure;  // written once, before `opened` is set

template <typename Function>
bool bind(void* handle, const char* name, Function*& function) {
    function = reinterpret_cast<Function*>(dlsym(handle, name));
    if (function == nullptr) failure = std::string(LIBRARY_NAME) + " has no " + name;
    return function != nullptr;
}

void open() {
    // Kept open for the life of the process: each symbol is its own state,
    // so symbols may be made on any thread.
    void* handle = dlopen(LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        failure = std::string("cannot open ") + LIBRARY_NAME + ": " + (why != nullptr ? why : "");
        return;
    }
    static Library library;
    const bool complete = bind(handle, "ZBarcode_Create", library.create) &&
                          bind(handle, "ZBarcode_Delete", library.destroy) &&
                          bind(handle, "ZBarcode_Encode", library.encode) &&
                          bind(handle, "ZBarcode_Buffer_Vector", library.bufferVector);
    if (complete) loaded.store(&library, std::memory_order_release);
}

}  // namespace

const Library* library() {
    std::call_once(opened, open);
    return loaded.load(std::memory_order_acquire);
}

std::string openError() {
    std::call_once(opened, open);
    return failure;
}

}  // namespace lazyzint
