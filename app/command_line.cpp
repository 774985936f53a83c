/*
 * Turns argv into a CommandLine and checks whether the output or log path names one of the inputs.
 * parseCommandLine fills the paths from getopt; the two checks hand a path and a list of role and
 * path pairs to namedInput, which tries sameFile on each in turn.
 */
#include "app/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <system_error>
#include <utility>

#include "base/paths.h"

// Only configPath starts with a value, config.json beside the executable, and -c replaces it.
std::optional<CommandLine> parseCommandLine(int argc, char** argv) {
    CommandLine options;
    options.configPath = executableDir() + "/" + "config.json";
    // getopt keeps its place in the global optind; resetting it starts the scan at argv[1] even if
    // argv was scanned before.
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
            // getopt returns '?' for an unknown option or a missing argument, after printing its
            // own message.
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

// Existing files compare by device and inode, so a hard link matches. If either stat fails, both
// paths are made absolute, resolved as far as they exist and compared; a resolution error counts
// as different.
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

// The role of the first input that path names.
std::optional<std::string> namedInput(
    const std::string& path,
    std::initializer_list<std::pair<const char*, const std::string*>> inputs) {
    for (const auto& [role, input] : inputs) {
        if (sameFile(path, *input)) return role;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> logNamesAnInput(const CommandLine& options) {
    return namedInput(options.logPath, {{"template", &options.templatePath},
                                        {"data", &options.dataPath},
                                        {"configuration", &options.configPath}});
}

std::optional<std::string> outputNamesAnInput(const CommandLine& options) {
    return namedInput(options.outputPath, {{"template", &options.templatePath},
                                           {"data", &options.dataPath},
                                           {"configuration", &options.configPath},
                                           {"log", &options.logPath}});
}
