#include "base/interrupt.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr int INTERRUPT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// One output is written at a time; a few slots leave room for more.
constexpr int TEMPORARY_SLOTS = 4;

// Written with interrupts blocked and read by the handler: a slot's path is
// complete before it is marked used, and unmarked before it changes.
struct TemporarySlot {
    std::atomic<bool> used{false};
    char path[PATH_MAX];
};

TemporarySlot temporarySlots[TEMPORARY_SLOTS];
std::mutex slotsMutex;  // between threads that register; the handler takes no lock
std::atomic<int> interruptLogFd{-1};
std::atomic<bool> resultInPlace{false};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

sigset_t interruptSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signalNumber : INTERRUPT_SIGNALS) sigaddset(&set, signalNumber);
    return set;
}

template <size_t N>
void writeText(int fd, const char (&text)[N]) {
    // One write; a failure changes nothing, the process ends right after.
    [[maybe_unused]] const ssize_t ignored = write(fd, text, N - 1);
}

extern "C" void onInterrupt(int signalNumber) {
    if (resultInPlace.load()) return;  // the run is done: it ends as it would anyway
    for (TemporarySlot& slot : temporarySlots) {
        if (slot.used.load()) unlink(slot.path);
    }
    const int fd = interruptLogFd.load();
    if (fd >= 0) {
        switch (signalNumber) {
            case SIGINT:
                writeText(fd, "[LOG_ERROR] interrupted by SIGINT, nothing written\n");
                break;
            case SIGTERM:
                writeText(fd, "[LOG_ERROR] interrupted by SIGTERM, nothing written\n");
                break;
            default:
                writeText(fd, "[LOG_ERROR] interrupted by SIGHUP, nothing written\n");
                break;
        }
    }
    _exit(128 + signalNumber);
}

}  // namespace

void installInterruptHandlers() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    // Once the result is in place the handler returns: calls it broke off resume.
    action.sa_flags = SA_RESTART;
    // The other two wait while one is handled.
    action.sa_mask = interruptSet();
    for (const int signalNumber : INTERRUPT_SIGNALS) sigaction(signalNumber, &action, nullptr);
}

void logInterruptsTo(int fd) {
    const int copy = fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    const int previous = interruptLogFd.exchange(copy);
    if (previous >= 0) close(previous);
}

InterruptsBlocked::InterruptsBlocked() {
    const sigset_t set = interruptSet();
    pthread_sigmask(SIG_BLOCK, &set, &previous);
}

InterruptsBlocked::~InterruptsBlocked() {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

bool registerTemporaryFile(const std::string& path) {
    if (path.empty() || path.size() >= PATH_MAX) return false;
    const std::lock_guard<std::mutex> lock(slotsMutex);
    const InterruptsBlocked blocked;
    for (TemporarySlot& slot : temporarySlots) {
        if (slot.used.load()) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.used.store(true);
        return true;
    }
    return false;
}

void unregisterTemporaryFile(const std::string& path) {
    const std::lock_guard<std::mutex> lock(slotsMutex);
    const InterruptsBlocked blocked;
    for (TemporarySlot& slot : temporarySlots) {
        if (slot.used.load() && path == slot.path) {
            slot.used.store(false);
            return;
        }
    }
}

void removeTemporaryFiles() {
    // No lock, as in the handler: the process ends right after.
    const InterruptsBlocked blocked;
    for (TemporarySlot& slot : temporarySlots) {
        if (slot.used.exchange(false)) unlink(slot.path);
    }
}

int moveIntoPlace(const std::string& temporaryPath, const std::string& finalPath) {
    const InterruptsBlocked blocked;
    if (rename(temporaryPath.c_str(), finalPath.c_str()) != 0) return errno;
    unregisterTemporaryFile(temporaryPath);
    resultInPlace.store(true);
    return 0;
}

bool resultIsInPlace() {
    return resultInPlace.load();
}
