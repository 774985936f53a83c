#include "lazyzint/lazyzint.h"

#include "lazylib/lazylib.h"

namespace lazyzint {
namespace {

// The library's run-time name (its ABI version is in the name).
constexpr const char* LIBRARY_NAME = "libzint.so.2.11";

bool bindLibrary(lazylib::Binder& bind, Library& library) {
    return bind("ZBarcode_Create", library.create) && bind("ZBarcode_Delete", library.destroy) &&
           bind("ZBarcode_Encode", library.encode) &&
           bind("ZBarcode_Buffer_Vector", library.bufferVector);
}

// Kept open for the life of the process: each symbol is its own state, so
// symbols may be made on any thread.
constinit lazylib::Opener<Library> opener(LIBRARY_NAME, bindLibrary);

}  // namespace

const Library* library() {
    return opener.table();
}

std::string openError() {
    return opener.failure();
}

}  // namespace lazyzint
