// libzip, opened the first time something needs it.
//
// Linking the library loads it, libcrypto (twenty thousand relocations) and
// libbz2 into every process before main, for a few milliseconds of each
// start; a program that writes one archive late in its run can open it with
// dlopen instead (on a thread of its own, ahead of time) and call its
// functions through the table below.
#pragma once

#include <zip.h>

#include <string>

namespace lazyzip {

struct Library {
    void (*errorInit)(zip_error_t* error) = nullptr;
    void (*errorFini)(zip_error_t* error) = nullptr;
    void (*errorSet)(zip_error_t* error, int zipError, int systemError) = nullptr;
    const char* (*errorStrerror)(zip_error_t* error) = nullptr;
    zip_int64_t (*errorToData)(const zip_error_t* error, void* data, zip_uint64_t length) = nullptr;
    zip_source_t* (*sourceFunctionCreate)(zip_source_callback callback, void* state,
                                          zip_error_t* error) = nullptr;
    zip_source_t* (*sourceFunction)(zip_t* archive, zip_source_callback callback,
                                    void* state) = nullptr;
    zip_source_t* (*sourceBuffer)(zip_t* archive, const void* data, zip_uint64_t length,
                                  int freeWhenDone) = nullptr;
    void (*sourceFree)(zip_source_t* source) = nullptr;
    zip_int64_t (*sourceMakeCommandBitmap)(zip_source_cmd_t command, ...) = nullptr;
    zip_t* (*openFromSource)(zip_source_t* source, int flags, zip_error_t* error) = nullptr;
    zip_int64_t (*fileAdd)(zip_t* archive, const char* name, zip_source_t* source,
                           zip_flags_t flags) = nullptr;
    zip_int64_t (*nameLocate)(zip_t* archive, const char* name, zip_flags_t flags) = nullptr;
    const char* (*strerror)(zip_t* archive) = nullptr;
    int (*close)(zip_t* archive) = nullptr;
    void (*discard)(zip_t* archive) = nullptr;
    void (*statInit)(zip_stat_t* stat) = nullptr;
};

// The library, opened for the process on the first call (from any thread;
// later calls wait for the first and share its result). Null when it cannot
// be opened or lacks a function; why is then in openError().
const Library* library();
std::string openError();

// The arguments of a source command that carries them in its data: null,
// with the error set, when the data is too short for them (libzip's
// ZIP_SOURCE_GET_ARGS, through the table).
template <typename Arguments>
Arguments* sourceArguments(const Library& zip, void* data, zip_uint64_t length,
                           zip_error_t* error) {
    if (length < sizeof(Arguments)) {
        zip.errorSet(error, ZIP_ER_INVAL, 0);
        return nullptr;
    }
    return static_cast<Arguments*>(data);
}

}  // namespace lazyzip
