#include "lazylib/lazylib.h"

#include <dlfcn.h>

namespace lazylib {

void* Binder::find(const char* symbol) {
    void* found = dlsym(handle, symbol);
    if (found == nullptr) missing = std::string(library) + " has no " + symbol;
    return found;
}

void* open(const char* name, std::string& reason) {
    // Never closed: the functions may be called on any thread until the
    // process ends.
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        reason = why != nullptr ? why : "";
    }
    return handle;
}

}  // namespace lazylib
