#include "lazyzint/lazyzint.h"

#include "lazylib/lazylib.h"

namespace lazyzint {
namespace {

bool bindLibrary(lazylib::Binder& bind, Library& library) {
    return bind("ZBarcode_Create", library.create) && bind("ZBarcode_Delete", library.destroy) &&
           bind("ZBarcode_Encode", library.encode) &&
           bind("ZBarcode_Buffer_Vector", library.bufferVector);
}

// Opened by its run-time name (the ABI version is in it), and kept open for
// the life of the process: each symbol is its own state, so symbols may be
// made on any thread.
lazylib::Opener<Library> opener("libzint.so.2.11", bindLibrary);

}  // namespace

const Library* library() {
    return opener.table();
}

std::string openError() {
    return opener.failure();
}

}  // namespace lazyzint
