// The configuration file, read once at start-up into a process-wide singleton.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "jsonhook/json.h"

inline constexpr const char* CONFIG_NOT_INITIALIZED =
    "Config is not initialized. Call Config::init() first.";

class Config {
  public:
    explicit Config(const std::string& path);

    // Reads and parses the file once; later calls do nothing. A file that
    // cannot be opened or parsed ends the process through the JSON error policy.
    static void init(const std::string& path);
    // Null before init; callers report CONFIG_NOT_INITIALIZED themselves.
    static const Config* getInstance() { return instance.get(); }

    nlohmann::json data;

  private:
    static std::unique_ptr<Config> instance;
    static std::mutex initMutex;
};
