#include "app/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/paths.h"

std::optional<CommandLine> parseCommandLine(int argc, char** argv) {
    CommandLine options;
    options.configPath = executableDir() + "/" + "config.json";
    optind = 1;
    int letter = 0;
    while ((letter = getopt(argc, argv, "t:d:o:l:c:")) != -1) {
        switch (letter) {
            case 't':
                options.templatePath = optarg;
                break;
            case 'd':
                options.dataPath = optarg;
                break;
            case 'o':
                options.outputPath = optarg;
                break;
            case 'l':
                options.logPath = optarg;
                break;
            case 'c':
                options.configPath = optarg;
                break;
            default:
                std::fprintf(stderr, "%s\n", USAGE_LINE);
                return std::nullopt;
        }
    }
    if (options.templatePath.empty() || options.dataPath.empty() || options.outputPath.empty() ||
        options.logPath.empty()) {
        std::fprintf(stderr, "%s\n\n", USAGE_LINE);
        return std::nullopt;
    }
    return options;
}

namespace {

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    if (stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0) {
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
    std::error_code error;
    const auto absoluteA = std::filesystem::weakly_canonical(std::filesystem::absolute(a), error);
    if (error) return false;
    const auto absoluteB = std::filesystem::weakly_canonical(std::filesystem::absolute(b), error);
    return !error && absoluteA == absoluteB;
}

}  // namespace

std::optional<std::string> outputNamesAnInput(const CommandLine& options) {
    const std::pair<const char*, const std::string*> inputs[] = {
        {"template", &options.templatePath},
        {"data", &options.dataPath},
        {"configuration", &options.configPath},
        {"log", &options.logPath},
    };
    for (const auto& [role, path] : inputs) {
        if (sameFile(options.outputPath, *path)) return role;
    }
    return std::nullopt;
}
