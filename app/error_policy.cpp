#include "app/error_policy.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "app/logger.h"
#include "jsonhook/json.h"

namespace {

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
    std::exit(1);
}

void templateErrorExit(const std::string& message, unsigned line, unsigned column) {
    logErrorFormat("tp parsing error: %s at row:%d col:%d ", message.c_str(),
                   static_cast<int>(line), static_cast<int>(column));
    std::exit(1);
}

void jsonValueErrorExit(const std::string& message) {
    // Like the library's own errors: without the policy installed (a library
    // user, a fuzz target) the error is thrown instead.
    if (jsonhook::currentHandler.load() == nullptr) throw std::runtime_error(message);
    logErrorFormat("json parsing error: %s", message.c_str());
    std::exit(1);
}

void inputErrorExit(const std::string& message) {
    if (Logger::getInstance() != nullptr) {
        logMessage(LOG_ERROR, message);
    } else {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
    std::exit(1);
}
