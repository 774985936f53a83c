#include "app/command_line.h"

#include <unistd.h>

#include <cstdio>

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
