#include "lazyzip/lazyzip.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace lazyzip {
namespace {

// The library's run-time name (its ABI version is in the name).
constexpr const char* LIBRARY_NAME = "libzip.so.4";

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
    // Kept open for the life of the process: archives may be written on any
    // thread, and the library keeps no state of its own between calls.
    void* handle = dlopen(LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        failure = std::string("cannot open ") + LIBRARY_NAME + ": " + (why != nullptr ? why : "");
        return;
    }
    static Library library;
    const bool complete =
        bind(handle, "zip_error_init", library.errorInit) &&
        bind(handle, "zip_error_fini", library.errorFini) &&
        bind(handle, "zip_error_set", library.errorSet) &&
        bind(handle, "zip_error_strerror", library.errorStrerror) &&
        bind(handle, "zip_error_to_data", library.errorToData) &&
        bind(handle, "zip_source_function_create", library.sourceFunctionCreate) &&
        bind(handle, "zip_source_function", library.sourceFunction) &&
        bind(handle, "zip_source_buffer", library.sourceBuffer) &&
        bind(handle, "zip_source_free", library.sourceFree) &&
        bind(handle, "zip_source_make_command_bitmap", library.sourceMakeCommandBitmap) &&
        bind(handle, "zip_open_from_source", library.openFromSource) &&
        bind(handle, "zip_file_add", library.fileAdd) &&
        bind(handle, "zip_name_locate", library.nameLocate) &&
        bind(handle, "zip_strerror", library.strerror) &&
        bind(handle, "zip_close", library.close) && bind(handle, "zip_discard", library.discard) &&
        bind(handle, "zip_stat_init", library.statInit);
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

}  // namespace lazyzip
