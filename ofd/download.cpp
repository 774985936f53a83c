/*
 * Downloads a URL through the transfer library, which is opened on first use. A handle is set up
 * with the limits, and its write callback grows a vector up to maxBytes. After the transfer, the
 * callback's flags, the library's code and the HTTP status are turned into one failure reason. A
 * successful non-empty body is copied into a malloc buffer that the caller owns, and every log
 * line shows the URL only after redactUrl.
 */
#include "ofd/download.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "app/logger.h"
#include "ofd/curl_library.h"

namespace {

// Deleter that frees the handle through the loaded library's function on every return path of
// downloadUrl.
struct CurlCleanup {
    const CurlLibrary* curl;
    void operator()(CURL* handle) const { curl->easyCleanup(handle); }
};

// Why a finished transfer gave no resource, or "" when it gave one.
std::string failureReason(const CurlLibrary& curl, CURLcode code, long status,
                          const DownloadBody& body) {
    // The callback's flags are checked first: aborting from the callback makes the transfer end in
    // a write error, which would hide the real cause.
    if (body.outOfMemory) return "out of memory";
    if (body.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        return "body larger than " + std::to_string(body.maxBytes) + " bytes";
    }
    if (code == CURLE_HTTP_RETURNED_ERROR || (code == CURLE_OK && status >= 400)) {
        return "HTTP status " + std::to_string(status);
    }
    if (code != CURLE_OK) return curl.easyStrerror(code);
    return {};
}

}  // namespace

void initDownloads() {
    curlLibrary();
}

size_t downloadWriteCallback(char* data, size_t size, size_t count, void* userData) {
    auto* body = static_cast<DownloadBody*>(userData);
    const size_t bytes = size * count;
    // Room left is maxBytes minus the bytes held, clamped at zero so the unsigned subtraction
    // cannot wrap; with maxBytes 100, 90 bytes held and a 20-byte chunk, 20 > 10 and the body is
    // too large.
    if (bytes > body->maxBytes - std::min(body->maxBytes, body->bytes.size())) {
        body->tooLarge = true;
        return 0;
    }
    // No exception may cross into the transfer library: a failed allocation
    // aborts the transfer instead.
    try {
        body->bytes.insert(body->bytes.end(), data, data + bytes);
    } catch (...) {
        body->outOfMemory = true;
        return 0;
    }
    return bytes;
}

std::string redactUrl(const std::string& url) {
    size_t authority = url.find("://");
    authority = authority == std::string::npos ? 0 : authority + 3;
    const size_t authorityEnd = std::min(url.find_first_of("/?#", authority), url.size());
    const size_t at = url.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
    const size_t hostStart = at != std::string::npos && at >= authority ? at + 1 : authority;
    const size_t pathEnd = std::min(url.find_first_of("?#", authorityEnd), url.size());
    return url.substr(0, authority) + url.substr(hostStart, pathEnd - hostStart);
}

void* downloadUrl(const std::string& url, size_t* size, const DownloadLimits& limits) {
    *size = 0;
    const std::string shown = redactUrl(url);
    logInfoFormat("download image :%s", shown.c_str());

    const CurlLibrary* library = curlLibrary();
    if (library == nullptr) {
        logWarnFormat("download error:%s: the transfer library is not available", shown.c_str());
        return nullptr;
    }
    std::unique_ptr<CURL, CurlCleanup> handle(library->easyInit(), CurlCleanup{library});
    if (!handle) return nullptr;
    const auto setopt = library->easySetopt;

    DownloadBody body;
    body.maxBytes = limits.maxBytes;
    CURL* curl = handle.get();
    setopt(curl, CURLOPT_URL, url.c_str());
    setopt(curl, CURLOPT_WRITEFUNCTION, downloadWriteCallback);
    setopt(curl, CURLOPT_WRITEDATA, &body);
    // Worker threads must not get signals (time-outs in name lookup use them).
    setopt(curl, CURLOPT_NOSIGNAL, 1L);
    setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Sites move images around; follow a few redirects, never off http/https.
    setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    setopt(curl, CURLOPT_MAXREDIRS, limits.maxRedirects);
    setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // The limits' millisecond counts are passed as long, the type these options take.
    setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()));
    setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.transferTimeout.count()));
    // Refuses an announced oversized body before it is sent; the write
    // callback catches bodies without a length.
    setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    // An error page is not the resource.
    setopt(curl, CURLOPT_FAILONERROR, 1L);
    setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);

    const CURLcode code = library->easyPerform(curl);
    long status = 0;
    // The status stays 0 when no response arrived; it is read before the handle is freed.
    library->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    handle.reset();

    const std::string reason = failureReason(*library, code, status, body);
    if (!reason.empty()) {
        logWarnFormat("download image fail:%s", shown.c_str());
        logWarnFormat("download error:%s: %s", shown.c_str(), reason.c_str());
        return nullptr;
    }
    // A successful but empty body also gives null, with *size left at 0.
    if (body.bytes.empty()) return nullptr;
    void* buffer = std::malloc(body.bytes.size());
    if (buffer == nullptr) {
        logErrorFormat("malloc error! %zu bytes for %s", body.bytes.size(), shown.c_str());
        return nullptr;
    }
    std::memcpy(buffer, body.bytes.data(), body.bytes.size());
    *size = body.bytes.size();
    return buffer;
}
