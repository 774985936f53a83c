#include "ofd/curl_library.h"

#include <dlfcn.h>

#include <mutex>

#include "app/logger.h"

namespace {

// The library's run-time name (its ABI version is in the name).
constexpr const char* CURL_LIBRARY_NAME = "libcurl.so.4";

template <typename Function>
bool bind(void* library, const char* name, Function*& function) {
    function = reinterpret_cast<Function*>(dlsym(library, name));
    if (function == nullptr) logErrorFormat("%s has no %s", CURL_LIBRARY_NAME, name);
    return function != nullptr;
}

const CurlLibrary* openCurlLibrary() {
    // Kept open for the life of the process: transfers may run on any thread.
    void* library = dlopen(CURL_LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        logErrorFormat("remote resources cannot be fetched: %s", why != nullptr ? why : "");
        return nullptr;
    }
    static CurlLibrary curl;
    const bool complete = bind(library, "curl_global_init", curl.globalInit) &&
                          bind(library, "curl_easy_init", curl.easyInit) &&
                          bind(library, "curl_easy_setopt", curl.easySetopt) &&
                          bind(library, "curl_easy_perform", curl.easyPerform) &&
                          bind(library, "curl_easy_getinfo", curl.easyGetinfo) &&
                          bind(library, "curl_easy_cleanup", curl.easyCleanup) &&
                          bind(library, "curl_easy_strerror", curl.easyStrerror);
    if (!complete) return nullptr;
    if (curl.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        logErrorFormat("remote resources cannot be fetched: %s could not be set up",
                       CURL_LIBRARY_NAME);
        return nullptr;
    }
    return &curl;
}

}  // namespace

const CurlLibrary* curlLibrary() {
    static std::once_flag once;
    static const CurlLibrary* library = nullptr;
    std::call_once(once, [] { library = openCurlLibrary(); });
    return library;
}
