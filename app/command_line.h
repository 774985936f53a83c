// The command line: -t template -d data -o output -l log [-c config].
#pragma once

#include <optional>
#include <string>

inline constexpr const char* USAGE_LINE =
    "Usage: paginor -t template.html -d data.json -o new.ofd -l app.log -c config.json";

struct CommandLine {
    std::string templatePath;
    std::string dataPath;
    std::string outputPath;
    std::string logPath;
    std::string configPath;
};

// Parses the options; on a usage error writes the usage line on standard error
// and returns nullopt. An empty value counts as missing; a repeated option
// keeps its last value; arguments that are not options are ignored.
std::optional<CommandLine> parseCommandLine(int argc, char** argv);

// Which input the output path names: "template", "data", "configuration" or
// "log" when it is the same file (same device and inode when both exist,
// else the same absolute path); nullopt when it names none of them. Writing
// the package there would destroy the input.
std::optional<std::string> outputNamesAnInput(const CommandLine& options);

// Which input the log path names, in the same sense: "template", "data" or
// "configuration"; nullopt when none. Log lines would be appended to it.
std::optional<std::string> logNamesAnInput(const CommandLine& options);
