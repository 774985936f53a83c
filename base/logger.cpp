#include "base/logger.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/interrupt.h"
#include "base/redaction.h"
#include "base/thread_memory.h"

std::unique_ptr<Logger> Logger::instance;
std::mutex Logger::initMutex;

void LogQueue::push(const std::string& line) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }
    condition.notify_one();
}

std::string LogQueue::pop() {
    std::unique_lock<std::mutex> lock(mutex);
    condition.wait(lock, [this] { return !lines.empty(); });
    std::string line = std::move(lines.front());
    lines.pop_front();
    return line;
}

bool LogQueue::empty() {
    std::lock_guard<std::mutex> lock(mutex);
    return lines.empty();
}

namespace {

int openLogFile(const std::string& fileName, int* error) {
    // Non-blocking, so that a FIFO without a reader fails (ENXIO) instead of
    // waiting for one; writes block again once it is open.
    const int fd = open(fileName.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

}  // namespace

std::string escapeControlCharacters(const std::string& message) {
    std::string escaped;
    escaped.reserve(message.size() + 8);
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (!isControl(byte)) {
            escaped += c;
            continue;
        }
        switch (c) {
            case '\n':
                escaped += "\\n";
                break;
            case '\r':
                escaped += "\\r";
                break;
            case '\t':
                escaped += "\\t";
                break;
            default: {
                static constexpr char HEX[] = "0123456789abcdef";
                escaped += "\\x";
                escaped += HEX[byte >> 4];
                escaped += HEX[byte & 0xf];
            }
        }
    }
    return escaped;
}

LogThread::LogThread(LogQueue* queue, int fd, std::string fileName)
    : queue(queue), fd(fd), fileName(std::move(fileName)) {}

void LogThread::start() {
    // The interrupt signals are the main thread's to take.
    const InterruptsBlocked blocked;
    // A FIFO whose reader has gone fails the write (EPIPE, reported) instead
    // of ending the process: the signal stays pending on this thread alone.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    thread = std::thread(&LogThread::writeLoop, this);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// One line in one write, so that lines never interleave with another writer
// of the same file. A failed write drops the rest of the line.
void LogThread::writeLine(const std::string& line) {
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Lines that go nowhere must not go unnoticed: the log is where
            // the run's errors are.
            const int error = n < 0 ? errno : ENOSPC;
            if (!failureReported) {
                failureReported = true;
                std::fprintf(stderr, "paginor: cannot write the log file %s: %s\n",
                             fileName.c_str(), std::strerror(error));
            }
            return;
        }
        done += static_cast<size_t>(n);
    }
}

void LogThread::stop() {
    running.exchange(false);
    queue->push("");  // wakes the writer; it leaves when it reaches this line
    if (thread.joinable()) thread.join();
}

void LogThread::writeLoop() {
    readyThreadAllocator();
    for (;;) {
        if (!running.load() && queue->empty()) break;
        const std::string line = queue->pop();
        if (!line.empty() && fd >= 0) writeLine(line);
        if (!running.load() && line.empty()) break;
    }
}

Logger::Logger(const std::string& fileName, int minLevel)
    : fd(openLogFile(fileName, &openErrno)), logThread(&queue, fd, fileName), minLevel(minLevel) {
    logThread.start();
}

Logger::~Logger() {
    logThread.stop();
    if (fd >= 0) close(fd);
}

bool Logger::init(const std::string& fileName, int minLevel) {
    std::lock_guard<std::mutex> lock(initMutex);
    if (!instance) instance = std::make_unique<Logger>(fileName, minLevel);
    return instance->fileDescriptor() >= 0;
}

void Logger::log(int level, const std::string& rawMessage) {
    if (level < minLevel) return;
    // Whatever a line quotes (a source, a data value, an error of a library),
    // a URL in it is shown without user-info, query and fragment.
    std::string redacted;
    if (rawMessage.find("://") != std::string::npos) redacted = redactUrlsIn(rawMessage);
    const std::string& message = redacted.empty() ? rawMessage : redacted;
    // Escaped here, once, whichever call made the message.
    const bool plain = std::none_of(message.begin(), message.end(), [](char c) {
        return isControl(static_cast<unsigned char>(c));
    });
    std::string line;
    line.reserve(message.size() + 17);
    line += '[';
    line += levelToString(level);
    line += "] ";
    if (plain) {
        line += message;
    } else {
        line += escapeControlCharacters(message);
    }
    // Ended here: the writer must not allocate (memory may have run out by
    // the time it writes, and nothing may be thrown on its thread).
    line += '\n';
    queue.push(line);
}

std::string Logger::levelToString(int level) {
    switch (level) {
        case LOG_DEBUG:
            return "LOG_DEBUG";
        case LOG_INFO:
            return "LOG_INFO";
        case LOG_WARN:
            return "LOG_WARN";
        case LOG_ERROR:
            return "LOG_ERROR";
        default:
            return "UNKNOWN";
    }
}

void logMessage(int level, const std::string& message) {
    if (Logger* logger = Logger::getInstance()) {
        logger->log(level, message);
    } else {
        std::fputs(LOGGER_NOT_INITIALIZED, stdout);
    }
}
