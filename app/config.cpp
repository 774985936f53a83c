#include "app/config.h"

#include <cstdio>
#include <fstream>

std::unique_ptr<Config> Config::instance;
std::mutex Config::initMutex;

Config::Config(const std::string& path) {
    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in.good()) std::printf("failed accessing file at:'%s' \n", path.c_str());
    // An unopened stream reads as empty input, which the parser rejects.
    data = nlohmann::json::parse(in);
}

void Config::init(const std::string& path) {
    std::lock_guard<std::mutex> lock(initMutex);
    if (!instance) instance = std::make_unique<Config>(path);
}
