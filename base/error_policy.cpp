#include "base/error_policy.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "base/interrupt.h"
#include "base/logger.h"
#include "jsonhook/json.h"

namespace {

std::atomic<bool> ending{false};

// What is being read while no log exists yet (set on the main thread only).
const std::string* earlySubject = nullptr;

// The line on standard error for an error that ends the run before the log exists.
void reportEarly(const std::string& error) {
    if (Logger::getInstance() != nullptr || earlySubject == nullptr) return;
    std::fprintf(stderr, "paginor: %s: %s\n", earlySubject->c_str(), error.c_str());
}

// nlohmann's parse error text reads "[json.exception.parse_error.101] parse
// error at line L, column C: message". The detail line wants the position and
// the message apart, so they are taken back out of the text.
void logParseErrorDetail(const std::string& what) {
    constexpr std::string_view marker = " at line ";
    const size_t at = what.find(marker);
    if (at == std::string::npos) return;  // located by byte offset only
    const size_t colon = what.find(": ", at);
    if (colon == std::string::npos) return;
    const std::string position = what.substr(at, colon - at);
    const std::string message = what.substr(colon + 2);
    logErrorFormat("json parse error:%s %s %s", position.c_str(), "", message.c_str());
}

void jsonHandler(const std::exception& error) {
    jsonErrorExit(error);
}

}  // namespace

void installJsonErrorPolicy() {
    jsonhook::setHandler(&jsonHandler);
}

void jsonErrorExit(const std::exception& error) {
    const std::string what = error.what();
    if (dynamic_cast<const nlohmann::json::parse_error*>(&error) != nullptr) {
        logParseErrorDetail(what);
    } else if (dynamic_cast<const nlohmann::json::out_of_range*>(&error) != nullptr) {
        logErrorFormat("json parse error:%s", what.c_str());
    }
    logErrorFormat("json parsing error: %s", what.c_str());
    reportEarly(what);
    endProcess(1);
}

void templateErrorExit(const std::string& message, unsigned line, unsigned column) {
    // Built whole, not through a format: the message may name a file whose
    // name holds a NUL, and the log shows it escaped. It is cut where a
    // formatted line would be.
    std::string text = "tp parsing error: " + message + " at row:" + std::to_string(line) +
                       " col:" + std::to_string(column) + " ";
    if (text.size() >= logging_detail::FORMAT_BUFFER_SIZE) {
        text.resize(logging_detail::FORMAT_BUFFER_SIZE - 1);
    }
    logMessage(LOG_ERROR, text);
    endProcess(1);
}

void jsonValueErrorExit(const std::string& rawMessage) {
    // Like the library's own errors: the place of the work that met it (a
    // template function's row and column) ends the text, and without the
    // policy installed (a library user, a fuzz target) the error is thrown.
    const std::string message = rawMessage + jsonhook::contextText();
    if (jsonhook::currentHandler.load() == nullptr) throw std::runtime_error(message);
    logErrorFormat("json parsing error: %s", message.c_str());
    reportEarly(message);
    endProcess(1);
}

void inputErrorExit(const std::string& message) {
    if (Logger::getInstance() != nullptr) {
        logMessage(LOG_ERROR, message);
    } else {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
    endProcess(1);
}

void endProcess(int status) {
    if (ending.exchange(true)) {
        // Another thread is ending the process, with its own status.
        for (;;) pause();
    }
    if (Logger* logger = Logger::getInstance()) logger->finish();
    removeTemporaryFiles();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

EarlyErrorSubject::EarlyErrorSubject(std::string subject) : subject(std::move(subject)) {
    earlySubject = &this->subject;
}

EarlyErrorSubject::~EarlyErrorSubject() {
    earlySubject = nullptr;
}
