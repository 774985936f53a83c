/*
 * Loads the configuration once into the Config singleton, reporting a file that cannot be opened
 * on standard error because no log exists yet.
 */
#include "base/config.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/error_policy.h"
#include "base/file_read.h"
#include "base/json_input.h"

std::unique_ptr<Config> Config::instance;
std::mutex Config::initMutex;

Config::Config(const std::string& path) {
    std::string text;
    const FileReadResult read = readCommandLineFile(path, MAX_CONFIG_FILE_BYTES, text);
    // Taken at once, before printf can overwrite errno.
    const int openError = errno;
    if (read == FileReadResult::CannotOpen) {
        // No log exists yet: the reason goes to standard error. The empty
        // input is then parsed, which the parser rejects.
        std::printf("failed accessing file at:'%s' \n", path.c_str());
        std::fprintf(stderr, "paginor: cannot open the configuration file %s: %s\n", path.c_str(),
                     openError != 0 ? std::strerror(openError) : "cannot be opened");
        data = parseJsonText<nlohmann::json>(text, true);
        return;
    }
    if (read != FileReadResult::Ok) {
        inputErrorExit("configuration file " + std::string(describeFileRead(read)) + ": " + path);
    }
    // Names the file in the standard-error line that a parse error writes while no log exists; it
    // lasts until the constructor returns.
    const EarlyErrorSubject subject("configuration file " + path);
    data = parseJsonText<nlohmann::json>(text, true);
}

void Config::init(const std::string& path) {
    std::lock_guard<std::mutex> lock(initMutex);
    if (!instance) instance = std::make_unique<Config>(path);
}
