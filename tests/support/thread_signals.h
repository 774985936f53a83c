#pragma once

// What the threads of this process do with the interrupt signals, read from
// /proc/self/task/*/status.
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace testsupport {

// Every thread of the process by ID: whether it blocks SIGINT, SIGTERM and SIGHUP.
inline std::map<std::string, bool> threadsBlockingInterrupts() {
    const unsigned long long wanted =
        (1ULL << (SIGINT - 1)) | (1ULL << (SIGTERM - 1)) | (1ULL << (SIGHUP - 1));
    std::map<std::string, bool> threads;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (!line.starts_with("SigBlk:")) continue;
            const unsigned long long blocked = std::stoull(line.substr(7), nullptr, 16);
            threads[task.path().filename().string()] = (blocked & wanted) == wanted;
        }
    }
    return threads;
}

// The threads in after that are not in before: how many, and how many of
// them block the interrupt signals.
struct NewThreads {
    int count = 0;
    int blocking = 0;
};

inline NewThreads newThreads(const std::map<std::string, bool>& before,
                             const std::map<std::string, bool>& after) {
    NewThreads result;
    for (const auto& [id, blocks] : after) {
        if (before.count(id) != 0) continue;
        ++result.count;
        if (blocks) ++result.blocking;
    }
    return result;
}

}  // namespace testsupport
