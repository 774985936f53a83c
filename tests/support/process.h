#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct ProcessResult {
    int exitStatus = -1;  // the process's exit status, or 128 + signal when it was killed
    std::string out;
    std::string err;
};

// Runs a program with arguments (no shell), in a working directory when one
// is given, and collects its standard output and standard error.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir = "");

// Runs the paginor binary under test.
ProcessResult runPaginor(const std::vector<std::string>& args, const std::string& workingDir = "");

// Runs ../shared/tools/ofd-check on a package.
ProcessResult runOfdCheck(const std::string& ofdPath);

}  // namespace testsupport
