// Fetching remote resources (http and https only) into memory.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

class FetchBudget;

struct DownloadLimits {
    std::chrono::milliseconds connectTimeout{10'000};  // name lookup and connection
    // A transfer that stays below lowSpeedBytes a second for lowSpeedTime
    // (whole seconds) is dropped: a server that answers slowly or never.
    long lowSpeedBytes = 1024;
    std::chrono::seconds lowSpeedTime{10};
    // The transfer, redirects included, ends by then at the latest; past it
    // nothing is fetched. The downloads of one run share one deadline.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    size_t maxBytes = size_t{256} << 20;  // largest body accepted
    long maxRedirects = 5;
    // The body's memory is taken from it as the body grows; null: no budget.
    FetchBudget* budget = nullptr;
};

// Opens and sets up the transfer library for the process, as the first
// download does; later calls do nothing.
void initDownloads();

// Downloads url (opening the transfer library first, on the first call) and returns its body in a
// malloc buffer of *size bytes, or null when the transfer failed (connection, TLS, a time limit,
// HTTP status 400 or above, a body above the limit or past the budget, no memory) or the body is
// empty. Every attempt and failure is logged with the URL stripped of user-info, query and
// fragment (redactUrl). The bytes returned stay taken from the budget.
void* downloadUrl(const std::string& url, size_t* size, const DownloadLimits& limits = {});
