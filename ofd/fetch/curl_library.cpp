#include "ofd/fetch/curl_library.h"

#include "base/logger.h"
#include "lazylib/lazylib.h"

namespace {

// The run-time name of the library the build found (its ABI version is in
// the name).
constexpr const char* CURL_LIBRARY_NAME = LIBCURL_FILE;

// Binds the functions and sets the library up once, before any transfer.
bool bindCurl(lazylib::Binder& bind, CurlLibrary& curl) {
    const bool complete = LAZYLIB_BIND(bind, curl.globalInit, curl_global_init) &&
                          LAZYLIB_BIND(bind, curl.easyInit, curl_easy_init) &&
                          LAZYLIB_BIND(bind, curl.easySetopt, curl_easy_setopt) &&
                          LAZYLIB_BIND(bind, curl.easyPerform, curl_easy_perform) &&
                          LAZYLIB_BIND(bind, curl.easyGetinfo, curl_easy_getinfo) &&
                          LAZYLIB_BIND(bind, curl.easyCleanup, curl_easy_cleanup) &&
                          LAZYLIB_BIND(bind, curl.easyStrerror, curl_easy_strerror);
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
