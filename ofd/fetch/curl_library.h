// The transfer library, loaded when the first remote resource is fetched.
//
// Most conversions fetch nothing, yet linking the library loads some thirty
// shared objects (TLS, Kerberos, LDAP, ...) into every run, and their loading
// and relocation cost more than converting a one-page document. So the
// library is opened on first use and its functions are called through here.
#pragma once

#include <curl/curl.h>

// Each member has the type of the library's own declaration.
struct CurlLibrary {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
};

// The library, opened and set up for the process on the first call (from
// any thread; later calls wait for the first and share its result). Null,
// logged once, when it cannot be opened or lacks a function.
const CurlLibrary* curlLibrary();
