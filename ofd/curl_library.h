// The transfer library, loaded when the first remote resource is fetched.
//
// Most conversions fetch nothing, yet linking the library loads some thirty
// shared objects (TLS, Kerberos, LDAP, ...) into every run, and their loading
// and relocation cost more than converting a one-page document. So the
// library is opened on first use and its functions are called through here.
#pragma once

#include <curl/curl.h>

struct CurlLibrary {
    CURLcode (*globalInit)(long flags) = nullptr;
    CURL* (*easyInit)() = nullptr;
    CURLcode (*easySetopt)(CURL* handle, CURLoption option, ...) = nullptr;
    CURLcode (*easyPerform)(CURL* handle) = nullptr;
    CURLcode (*easyGetinfo)(CURL* handle, CURLINFO info, ...) = nullptr;
    void (*easyCleanup)(CURL* handle) = nullptr;
    const char* (*easyStrerror)(CURLcode code) = nullptr;
};

// The library, opened and set up for the process on the first call (from
// any thread; later calls wait for the first and share its result). Null,
// logged once, when it cannot be opened or lacks a function.
const CurlLibrary* curlLibrary();
