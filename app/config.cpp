/*
 * Loads the configuration file into a process-wide Config once: the constructor reads and parses
 * the file, and init builds it under a mutex only when none exists yet.
 */
#include "app/config.h"

#include <cstdio>

#include "app/error_policy.h"
#include "app/file_read.h"
#include "app/json_input.h"

std::unique_ptr<Config> Config::instance;
std::mutex Config::initMutex;

Config::Config(const std::string& path) {
    std::string text;
    const FileReadResult read = readCommandLineFile(path, MAX_CONFIG_FILE_BYTES, text);
    if (read == FileReadResult::CannotOpen) {
        // Parsed as empty input below, which the parser rejects.
        std::printf("failed accessing file at:'%s' \n", path.c_str());
    } else if (read != FileReadResult::Ok) {
        // Any other read failure, such as a directory or a file over MAX_CONFIG_FILE_BYTES, ends
        // the run.
        inputErrorExit("configuration file " + std::string(describeFileRead(read)) + ": " + path);
    }
    data = parseJsonText<nlohmann::json>(text, true);
}

void Config::init(const std::string& path) {
    std::lock_guard<std::mutex> lock(initMutex);
    if (!instance) instance = std::make_unique<Config>(path);
}
