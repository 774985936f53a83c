// Runs of the real binary that end early on bad input while the run's threads
// (the worker pool opening the default font, the loader's workers, the log
// writer) are still busy: thousands of them, many side by side, so that the
// end meets those threads at every point of their work. Each must end with
// status 1 and its error lines in the log, never with a crash.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace {

using testsupport::readFile;
using testsupport::TempDir;

constexpr int RUNS = 2000;
constexpr int SIDE_BY_SIDE = 16;

struct Failure {
    const char* name;
    const char* templ;
    const char* data;
    std::vector<std::string> lines;  // in the log, the last of them last
};

const Failure FAILURES[] = {
    {"data_syntax_error",
     "<html><body><p>{{ name }}</p></body></html>",
     "{\"name\": }",
     {"[LOG_ERROR] json parse error: at line 1, column 10  syntax error while parsing value",
      "[LOG_ERROR] json parsing error: [json.exception.parse_error.101] parse error at line 1, "
      "column 10: syntax error while parsing value - unexpected '}'; expected '[', '{', or a "
      "literal\n"}},
    {"template_syntax_error",
     "<html><body><p>{{ name </p></body></html>",
     "{\"name\": \"x\"}",
     {"[LOG_ERROR] tp parsing error: expected expression, got '/' at row:1 col:25 \n"}},
    {"value_error_while_rendering",
     "<html><body><p>{{ rmb(name) }}</p></body></html>",
     "{\"name\": \"x\"}",
     {"[LOG_ERROR] json parsing error: [json.exception.type_error.302] type must be number, but is "
      "string\n"}},
};

// The environment of the runs. ThreadSanitizer sleeps a second at every
// exit, for races with code that runs at exit; these runs end without
// running any, and thousands of seconds would be spent asleep.
std::vector<std::string> runEnvironment() {
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (!std::string_view(*variable).starts_with("TSAN_OPTIONS=")) {
            environment.emplace_back(*variable);
        }
    }
#if defined(__SANITIZE_THREAD__)
    const char* options = std::getenv("TSAN_OPTIONS");
    environment.push_back("TSAN_OPTIONS=" + std::string(options != nullptr ? options : "") +
                          ":atexit_sleep_ms=0");
#else
    if (const char* options = std::getenv("TSAN_OPTIONS")) {
        environment.push_back(std::string("TSAN_OPTIONS=") + options);
    }
#endif
    return environment;
}

// Runs the binary with its standard error into a file; the exit status, 128
// + the signal when one ended it. Spawned without copying this process (it
// may be large under a sanitizer); killed when still running after a minute.
int runPaginor(const std::vector<std::string>& args, const std::string& errPath,
               const std::vector<std::string>& environment) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv{const_cast<char*>(PAGINOR_BINARY)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, PAGINOR_BINARY, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd ended{pidfd, POLLIN, 0};
        if (poll(&ended, 1, 60000) == 0) kill(pid, SIGKILL);
        close(pidfd);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(EarlyEnd, FailingRunsSideBySideEndWithStatusOneAndTheirLines) {
    TempDir dir;
    const std::string config = std::string(PAGINOR_SOURCE_DIR) + "/config/config.json";
    for (const Failure& failure : FAILURES) {
        dir.write(std::string(failure.name) + "/t.html", failure.templ);
        dir.write(std::string(failure.name) + "/data.json", failure.data);
    }

    const std::vector<std::string> environment = runEnvironment();
    std::atomic<int> next{0};
    std::atomic<int> bad{0};
    std::mutex reportMutex;
    std::vector<std::string> reports;  // the first few bad runs
    std::vector<std::thread> runners;
    for (int runner = 0; runner < SIDE_BY_SIDE; ++runner) {
        runners.emplace_back([&, runner] {
            const std::string own = dir.file("runner" + std::to_string(runner));
            std::filesystem::create_directories(own);
            const std::string log = own + "/run.log";
            const std::string err = own + "/err.txt";
            const std::string output = own + "/out.ofd";
            for (int run = next++; run < RUNS; run = next++) {
                const Failure& failure = FAILURES[run % std::size(FAILURES)];
                const std::string folder = dir.file(failure.name);
                std::filesystem::remove(log);
                const int status =
                    runPaginor({"-t", folder + "/t.html", "-d", folder + "/data.json", "-o", output,
                                "-l", log, "-c", config},
                               err, environment);
                const std::string logged = readFile(log);
                const std::string errors = readFile(err);
                std::string wrong;
                if (status != 1) wrong += "status " + std::to_string(status) + "; ";
                for (const std::string& line : failure.lines) {
                    if (logged.find(line) == std::string::npos)
                        wrong += "no line \"" + line + "\"; ";
                }
                if (!logged.ends_with(failure.lines.back())) wrong += "not the last line; ";
                if (!errors.empty()) wrong += "standard error: " + errors.substr(0, 2000) + "; ";
                if (std::filesystem::exists(output)) wrong += "an output file; ";
                if (wrong.empty()) continue;
                ++bad;
                const std::lock_guard<std::mutex> lock(reportMutex);
                if (reports.size() < 5) {
                    reports.push_back("run " + std::to_string(run) + " (" + failure.name +
                                      "): " + wrong + "log:\n" + logged.substr(0, 2000));
                }
            }
        });
    }
    for (std::thread& runner : runners) runner.join();

    EXPECT_EQ(bad.load(), 0) << "of " << RUNS << " runs; the first:\n"
                             << [&] {
                                    std::string all;
                                    for (const std::string& report : reports) all += report + "\n";
                                    return all;
                                }();
}

}  // namespace
