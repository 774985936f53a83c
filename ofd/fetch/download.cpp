#include "ofd/fetch/download.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "base/logger.h"
#include "base/redaction.h"
#include "ofd/fetch/curl_library.h"
#include "ofd/fetch/fetch_budget.h"

namespace {

using Clock = std::chrono::steady_clock;

// The transfer library counts time in whole milliseconds on a clock of its
// own, and may end a transfer at the run's deadline a moment (under a
// millisecond) before the deadline has come by ours. Within this much of
// the deadline the time has run out: a transfer that ends then ended at the
// deadline, and one not yet begun would have no time.
constexpr auto DEADLINE_SLACK = std::chrono::milliseconds(10);

// The first step a body grows by when its length is not announced.
constexpr size_t FIRST_CAPACITY = size_t{64} << 10;

struct CurlCleanup {
    const CurlLibrary* curl;
    void operator()(CURL* handle) const { curl->easyCleanup(handle); }
};

// The body as it arrives, in one malloc buffer. Its capacity is taken from
// the budget while it is held; what is kept past the transfer is the body's
// size.
struct DownloadBody {
    DownloadBody(const CurlLibrary& curl, CURL* handle, const DownloadLimits& limits)
        : curl(curl), handle(handle), maxBytes(limits.maxBytes), budget(limits.budget) {}
    ~DownloadBody() {
        std::free(data);
        if (budget != nullptr) budget->giveBack(capacity);
    }
    DownloadBody(const DownloadBody&) = delete;
    DownloadBody& operator=(const DownloadBody&) = delete;

    // Room for more bytes; false (the reason set) when the body may not or cannot grow.
    bool makeRoom(size_t more);
    // The body, its buffer cut to its size; the caller frees it. Null when empty.
    void* release(size_t* size);

    const CurlLibrary& curl;
    CURL* handle;
    const size_t maxBytes;
    FetchBudget* const budget;
    unsigned char* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
    bool tooLarge = false;     // the body passed maxBytes
    bool overBudget = false;   // the run's fetched files would pass their budget
    bool outOfMemory = false;  // growing the buffer failed
};

bool DownloadBody::makeRoom(size_t more) {
    if (more > maxBytes - std::min(maxBytes, size)) {
        tooLarge = true;
        return false;
    }
    const size_t needed = size + more;
    if (needed <= capacity) return true;
    // An announced length is taken at once; otherwise the buffer doubles.
    curl_off_t announced = -1;
    if (curl.easyGetinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) != CURLE_OK) {
        announced = -1;
    }
    size_t wanted = std::max(needed, std::min(maxBytes, std::max(capacity * 2, FIRST_CAPACITY)));
    const bool lengthKnown = announced > 0 && static_cast<uint64_t>(announced) >= needed &&
                             static_cast<uint64_t>(announced) <= maxBytes;
    if (lengthKnown) wanted = static_cast<size_t>(announced);
    if (budget != nullptr) {
        if (lengthKnown) {
            // A body that cannot fit is refused before it is received.
            if (!budget->take(wanted - capacity)) {
                overBudget = true;
                return false;
            }
        } else {
            // Near the end of the budget the buffer grows by what is left.
            const uint64_t taken = budget->takeUpTo(needed - capacity, wanted - capacity);
            if (taken == 0) {
                overBudget = true;
                return false;
            }
            wanted = capacity + static_cast<size_t>(taken);
        }
    }
    auto* grown = static_cast<unsigned char*>(std::realloc(data, wanted));
    if (grown == nullptr) {
        if (budget != nullptr) budget->giveBack(wanted - capacity);
        outOfMemory = true;
        return false;
    }
    data = grown;
    capacity = wanted;
    return true;
}

void* DownloadBody::release(size_t* bodySize) {
    *bodySize = 0;
    if (size == 0) return nullptr;
    if (capacity > size) {
        // Shrinking in place does not move the bytes; should it fail, the
        // larger buffer is kept, and so is its share of the budget.
        if (auto* cut = static_cast<unsigned char*>(std::realloc(data, size))) {
            if (budget != nullptr) budget->giveBack(capacity - size);
            data = cut;
            capacity = size;
        }
    }
    *bodySize = size;
    void* body = std::exchange(data, nullptr);
    capacity = 0;  // the bytes handed over stay taken from the budget
    size = 0;
    return body;
}

// The transfer library's write callback: takes size * count bytes into the
// body; fewer aborts the transfer. No exception may cross into the library.
size_t writeBody(char* bytes, size_t size, size_t count, void* userData) {
    auto* body = static_cast<DownloadBody*>(userData);
    const size_t length = size * count;
    if (length == 0) return 0;
    if (!body->makeRoom(length)) return 0;
    std::copy(bytes, bytes + length, body->data + body->size);
    body->size += length;
    return length;
}

std::string seconds(std::chrono::milliseconds time) {
    return std::to_string((time.count() + 999) / 1000) + " s";
}

// Why a finished transfer gave no resource, or "" when it gave one.
std::string failureReason(const CurlLibrary& curl, CURL* handle, CURLcode code,
                          const DownloadBody& body, const DownloadLimits& limits) {
    if (body.outOfMemory) return "out of memory";
    if (body.overBudget) return body.budget->overReason();
    if (body.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        return "body larger than " + std::to_string(body.maxBytes) + " bytes";
    }
    long status = 0;
    curl.easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (code == CURLE_HTTP_RETURNED_ERROR || (code == CURLE_OK && status >= 400)) {
        return "HTTP status " + std::to_string(status);
    }
    if (code == CURLE_OPERATION_TIMEDOUT) {
        if (limits.deadline && Clock::now() + DEADLINE_SLACK >= *limits.deadline) {
            return "the time for this run's downloads ran out (limits.download_seconds)";
        }
        curl_off_t connected = 0;
        curl.easyGetinfo(handle, CURLINFO_CONNECT_TIME_T, &connected);
        if (connected == 0) return "no connection within " + seconds(limits.connectTimeout);
        return "slower than " + std::to_string(limits.lowSpeedBytes) + " bytes a second for " +
               seconds(limits.lowSpeedTime);
    }
    if (code != CURLE_OK) return curl.easyStrerror(code);
    return {};
}

void logFailure(const std::string& shown, const std::string& reason) {
    logWarnFormat("download image fail:%s", shown.c_str());
    logWarnFormat("download error:%s: %s", shown.c_str(), reason.c_str());
}

}  // namespace

void initDownloads() {
    curlLibrary();
}

void* downloadUrl(const std::string& url, size_t* size, const DownloadLimits& limits) {
    *size = 0;
    const std::string shown = redactUrl(url);
    logInfoFormat("download image :%s", shown.c_str());

    // Past the run's deadline nothing more is fetched, not even a connection.
    long timeLeftMs = 0;
    if (limits.deadline) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(*limits.deadline - Clock::now());
        if (left <= DEADLINE_SLACK) {
            logFailure(shown,
                       "the time for this run's downloads ran out (limits.download_seconds)");
            return nullptr;
        }
        timeLeftMs = static_cast<long>(left.count());
    }

    const CurlLibrary* library = curlLibrary();
    if (library == nullptr) {
        logWarnFormat("download error:%s: the transfer library is not available", shown.c_str());
        return nullptr;
    }
    std::unique_ptr<CURL, CurlCleanup> handle(library->easyInit(), CurlCleanup{library});
    if (!handle) return nullptr;
    const auto setopt = library->easySetopt;

    CURL* curl = handle.get();
    DownloadBody body(*library, curl, limits);
    setopt(curl, CURLOPT_URL, url.c_str());
    setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    setopt(curl, CURLOPT_WRITEDATA, &body);
    // Worker threads must not get signals (time-outs in name lookup use them).
    setopt(curl, CURLOPT_NOSIGNAL, 1L);
    setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Sites move images around; follow a few redirects, never off http/https.
    setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    setopt(curl, CURLOPT_MAXREDIRS, limits.maxRedirects);
    setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()));
    // A server that sends nothing, or a byte now and then, is given up on.
    setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytes);
    setopt(curl, CURLOPT_LOW_SPEED_TIME,
           std::max(1L, static_cast<long>(limits.lowSpeedTime.count())));
    if (timeLeftMs > 0) setopt(curl, CURLOPT_TIMEOUT_MS, timeLeftMs);
    // Refuses an announced oversized body before it is sent; the write
    // callback catches bodies without a length.
    setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    // An error page is not the resource.
    setopt(curl, CURLOPT_FAILONERROR, 1L);
    setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);

    const CURLcode code = library->easyPerform(curl);
    const std::string reason = failureReason(*library, curl, code, body, limits);
    if (!reason.empty()) {
        logFailure(shown, reason);
        return nullptr;
    }
    return body.release(size);
}
