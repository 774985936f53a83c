#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ProcessResult {
    int exitStatus = -1;  // the process's exit status, or 128 + signal when it was killed
    std::string out;
    std::string err;
    bool timedOut = false;  // killed at the time limit
};

// Runs a program with arguments (no shell), in a working directory when one
// is given, and collects its standard output and standard error.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir = "");

// Runs the paginor binary under test.
ProcessResult runPaginor(const std::vector<std::string>& args, const std::string& workingDir = "");

// As runProcess and runPaginor, but a process still running at the time limit
// is killed and reported as timed out, so that a hang fails instead of stalling.
ProcessResult runProcessWithin(std::chrono::milliseconds limit, const std::string& program,
                               const std::vector<std::string>& args);
ProcessResult runPaginorWithin(std::chrono::milliseconds limit,
                               const std::vector<std::string>& args);

// Bounds on a child, so that a regression fails a test instead of hanging or
// exhausting the machine. 0: no bound.
struct ProcessLimits {
    unsigned seconds = 0;   // wall clock (killed, timedOut) and processor time
    unsigned memoryMb = 0;  // address space; under AddressSanitizer, resident memory
    // Address space in any build: for a binary without AddressSanitizer
    // (which needs terabytes of it) run from a sanitized test.
    unsigned addressSpaceMb = 0;
};

// Runs the paginor binary with its processor time and memory bounded in the
// child, killed when still running after the seconds.
ProcessResult runPaginorLimited(const std::vector<std::string>& args, const ProcessLimits& limits);
// The same for another program (another build of paginor).
ProcessResult runProgramLimited(const std::string& program, const std::vector<std::string>& args,
                                const ProcessLimits& limits);

// A process running beside the test, its output discarded; killed and reaped
// at destruction when it is still running.
class BackgroundProcess {
  public:
    BackgroundProcess(const std::string& program, const std::vector<std::string>& args);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    // Sends a signal; false when the process has already ended.
    bool signal(int signalNumber);
    // True when the process has ended (it is then reaped).
    bool ended();
    // Waits for the end: the exit status (128 + signal when killed by one),
    // or nullopt when it still runs at the time limit.
    std::optional<int> wait(std::chrono::milliseconds limit);

  private:
    pid_t pid = -1;
    std::optional<int> status;
};

// Runs ../shared/tools/ofd-check on a package.
ProcessResult runOfdCheck(const std::string& ofdPath);

}  // namespace testsupport
