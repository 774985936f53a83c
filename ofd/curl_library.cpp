#include "ofd/curl_library.h"

#include "app/logger.h"
#include "lazylib/lazylib.h"

namespace {

// The library's run-time name (its ABI version is in the name).
constexpr const char* CURL_LIBRARY_NAME = "libcurl.so.4";

// Binds the functions and sets the library up once, before any transfer.
bool bindCurl(lazylib::Binder& bind, CurlLibrary& curl) {
    const bool complete =
        bind("curl_global_init", curl.globalInit) && bind("curl_easy_init", curl.easyInit) &&
        bind("curl_easy_setopt", curl.easySetopt) && bind("curl_easy_perform", curl.easyPerform) &&
        bind("curl_easy_getinfo", curl.easyGetinfo) &&
        bind("curl_easy_cleanup", curl.easyCleanup) &&
        bind("curl_easy_strerror", curl.easyStrerror);
    if (!complete) {
        logErrorFormat("%s", bind.failure().c_str());
        return false;
    }
    if (curl.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        logErrorFormat("remote resources cannot be fetched: %s could not be set up",
                       CURL_LIBRARY_NAME);
        return false;
    }
    return true;
}

void reportCannotOpen(const std::string& why) {
    logErrorFormat("remote resources cannot be fetched: %s", why.c_str());
}

// Kept open for the life of the process: transfers may run on any thread.
lazylib::Opener<CurlLibrary> curl(CURL_LIBRARY_NAME, bindCurl, reportCannotOpen);

}  // namespace

const CurlLibrary* curlLibrary() {
    return curl.table();
}
