#include "lazyzip/lazyzip.h"

#include "lazylib/lazylib.h"

namespace lazyzip {
namespace {

bool bindLibrary(lazylib::Binder& bind, Library& library) {
    return bind("zip_error_init", library.errorInit) && bind("zip_error_fini", library.errorFini) &&
           bind("zip_error_set", library.errorSet) &&
           bind("zip_error_strerror", library.errorStrerror) &&
           bind("zip_error_to_data", library.errorToData) &&
           bind("zip_source_function_create", library.sourceFunctionCreate) &&
           bind("zip_source_function", library.sourceFunction) &&
           bind("zip_source_buffer", library.sourceBuffer) &&
           bind("zip_source_free", library.sourceFree) &&
           bind("zip_source_make_command_bitmap", library.sourceMakeCommandBitmap) &&
           bind("zip_open_from_source", library.openFromSource) &&
           bind("zip_file_add", library.fileAdd) && bind("zip_name_locate", library.nameLocate) &&
           bind("zip_strerror", library.strerror) && bind("zip_close", library.close) &&
           bind("zip_discard", library.discard) && bind("zip_stat_init", library.statInit);
}

// Opened by its run-time name (the ABI version is in it), and kept open for
// the life of the process: archives may be written on any thread, and the
// library keeps no state of its own between calls.
lazylib::Opener<Library> opener("libzip.so.4", bindLibrary);

}  // namespace

const Library* library() {
    return opener.table();
}

std::string openError() {
    return opener.failure();
}

}  // namespace lazyzip
