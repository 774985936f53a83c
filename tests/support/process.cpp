/*
 * Starts child programs for tests with fork and execv. run makes two close-on-exec pipes, and
 * spawn forks a child that points its standard output and error at the write ends, applies the
 * limits and execs. drain then reads both read ends until they close, killing the child once a
 * deadline passes, and waitpid reaps it for statusOf. The public runners differ only in the
 * deadline and limits they give run. BackgroundProcess sends output to /dev/null, keeps the pid,
 * and caches the status so the pid is reaped only once.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "support/temp_dir.h"

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// Reads both pipes until they close; kills the process when the deadline
// passes (the pipes then close with it).
void drain(int outFd, int errFd, pid_t pid, std::optional<Clock::time_point> deadline,
           ProcessResult& result) {
    // An fd set to -1 is ignored by poll, so a closed pipe drops out while the other one is still
    // read.
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        int timeout = -1;
        if (deadline && !result.timedOut) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0) {
                // After the kill, timedOut keeps the timeout at -1; the pipes close as the killed
                // child's descriptors go, and poll wakes with POLLHUP.
                kill(pid, SIGKILL);
                result.timedOut = true;
            } else {
                // Waits at most a second between deadline checks; for example, 2500 ms left gives
                // 1000 and 400 left gives 400.
                timeout = static_cast<int>(std::min<long long>(left.count(), 1000));
            }
        }
        if (poll(fds, 2, timeout) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
            }
        }
    }
}

// In the child, before exec.
void applyLimits(const ProcessLimits& limits) {
    if (limits.seconds != 0) {
        // The soft limit sends SIGXCPU at the given processor seconds, and the hard one, a second
        // later, kills with SIGKILL.
        const rlimit cpu{limits.seconds, limits.seconds + 1};
        setrlimit(RLIMIT_CPU, &cpu);
    }
    if (limits.memoryMb != 0) {
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer reserves terabytes of address space for its shadow,
        // so the bound is its own limit on resident memory; its reports end
        // the child with a status of their own.
        std::string options =
            "hard_rss_limit_mb=" + std::to_string(limits.memoryMb) + ":exitcode=86";
        // Options already in the environment are kept in front of the added ones.
        if (const char* existing = std::getenv("ASAN_OPTIONS")) {
            options = std::string(existing) + ":" + options;
        }
        setenv("ASAN_OPTIONS", options.c_str(), 1);
#else
        // Megabytes to bytes by a shift of 20; for example, 512 gives 536870912.
        const rlim_t bytes = static_cast<rlim_t>(limits.memoryMb) << 20;
        const rlimit memory{bytes, bytes};
        setrlimit(RLIMIT_AS, &memory);
#endif
    }
    // Set after memoryMb, so when both are given without AddressSanitizer this RLIMIT_AS value is
    // the one in force.
    if (limits.addressSpaceMb != 0) {
        const rlim_t bytes = static_cast<rlim_t>(limits.addressSpaceMb) << 20;
        const rlimit space{bytes, bytes};
        setrlimit(RLIMIT_AS, &space);
    }
}

pid_t spawn(const std::string& program, const std::vector<std::string>& args,
            const std::string& workingDir, int outFd, int errFd, const ProcessLimits& limits = {}) {
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // The pipe descriptors themselves are close-on-exec, but the dup2 copies are not, so only
        // standard output and error stay open in the program.
        dup2(outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        // A chdir failure ends the child with 126 and an execv failure with 127, which statusOf
        // reports as the exit status.
        if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(126);
        applyLimits(limits);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

int statusOf(int waitStatus) {
    // For example, an exit with 3 gives 3, and a kill by SIGKILL (9) gives 137.
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

ProcessResult run(const std::string& program, const std::vector<std::string>& args,
                  const std::string& workingDir, std::optional<Clock::time_point> deadline,
                  const ProcessLimits& limits = {}) {
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = spawn(program, args, workingDir, outPipe[1], errPipe[1], limits);
    // The parent must close its write ends, else the pipes never reach their end and drain reads
    // until the deadline, or forever without one.
    close(outPipe[1]);
    close(errPipe[1]);
    ProcessResult result;
    drain(outPipe[0], errPipe[0], pid, deadline, result);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitStatus = statusOf(status);
    return result;
}

}  // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir) {
    return run(program, args, workingDir, std::nullopt);
}

ProcessResult runProcessWithin(std::chrono::milliseconds limit, const std::string& program,
                               const std::vector<std::string>& args) {
    return run(program, args, "", Clock::now() + limit);
}

ProcessResult runPaginorWithin(std::chrono::milliseconds limit,
                               const std::vector<std::string>& args) {
    return runProcessWithin(limit, PAGINOR_BINARY, args);
}

ProcessResult runPaginorLimited(const std::vector<std::string>& args, const ProcessLimits& limits) {
    return runProgramLimited(PAGINOR_BINARY, args, limits);
}

ProcessResult runProgramLimited(const std::string& program, const std::vector<std::string>& args,
                                const ProcessLimits& limits) {
    std::optional<Clock::time_point> deadline;
    // The seconds bound both processor time in the child and the wall clock here, which sets
    // timedOut.
    if (limits.seconds != 0) deadline = Clock::now() + std::chrono::seconds(limits.seconds);
    return run(program, args, "", deadline, limits);
}

BackgroundProcess::BackgroundProcess(const std::string& program,
                                     const std::vector<std::string>& args) {
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull < 0) throw std::runtime_error("cannot open /dev/null");
    pid = spawn(program, args, "", devNull, devNull);
    // The child holds its own copies by now, so the parent's copy is closed.
    close(devNull);
}

BackgroundProcess::~BackgroundProcess() {
    // Killed and reaped only while still running, so no zombie is left behind.
    if (!ended()) {
        kill(pid, SIGKILL);
        int waitStatus = 0;
        waitpid(pid, &waitStatus, 0);
    }
}

bool BackgroundProcess::signal(int signalNumber) {
    return !ended() && kill(pid, signalNumber) == 0;
}

bool BackgroundProcess::ended() {
    // The cached status prevents a second waitpid on a pid that is already reaped.
    if (status) return true;
    int waitStatus = 0;
    if (waitpid(pid, &waitStatus, WNOHANG) == pid) status = statusOf(waitStatus);
    return status.has_value();
}

std::optional<int> BackgroundProcess::wait(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!ended()) {
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return status;
}

ProcessResult runPaginor(const std::vector<std::string>& args, const std::string& workingDir) {
    return runProcess(PAGINOR_BINARY, args, workingDir);
}

ProcessResult runOfdCheck(const std::string& ofdPath) {
    return runProcess("/bin/bash", {sharedDir() + "/tools/ofd-check", ofdPath});
}

}  // namespace testsupport
