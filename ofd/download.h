// Fetching remote resources (http and https only) into memory.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

struct DownloadLimits {
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds transferTimeout{60'000};  // the whole transfer, redirects included
    size_t maxBytes = size_t{256} << 20;                // largest body accepted
    long maxRedirects = 5;
};

// What the transfer library's write callback fills.
struct DownloadBody {
    std::vector<char> bytes;
    size_t maxBytes = 0;
    bool tooLarge = false;     // the body passed maxBytes; the transfer was aborted
    bool outOfMemory = false;  // growing the buffer failed; the transfer was aborted
};

// Opens and sets up the transfer library for the process, as the first
// download does; later calls do nothing.
void initDownloads();

// Downloads url (opening the transfer library first, on the first call) and returns its body in a
// malloc buffer of *size bytes, or null when the transfer failed (connection, TLS, time-out, HTTP
// status 400 or above, a body above the limit, no memory) or the body is empty. Every attempt and
// failure is logged with the URL stripped of user-info, query and fragment.
void* downloadUrl(const std::string& url, size_t* size, const DownloadLimits& limits = {});

// The transfer library's write callback; userData is a DownloadBody. Returns
// the bytes taken; fewer than size * count aborts the transfer.
size_t downloadWriteCallback(char* data, size_t size, size_t count, void* userData);

// url without its user-info ("user:password@"), query and fragment: what the
// log may show.
std::string redactUrl(const std::string& url);
