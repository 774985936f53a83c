#include "app/logger.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "app/interrupt.h"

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

// One line in one write, so that lines never interleave with another writer
// of the same file. A failed write drops the rest of the line.
void writeLine(int fd, const std::string& line) {
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

LogThread::LogThread(LogQueue* queue, int fd) : queue(queue), fd(fd) {}

void LogThread::start() {
    // The interrupt signals are the main thread's to take.
    const InterruptsBlocked blocked;
    thread = std::thread(&LogThread::writeLoop, this);
}

void LogThread::stop() {
    running.exchange(false);
    queue->push("");  // wakes the writer; it leaves when it reaches this line
    if (thread.joinable()) thread.join();
}

void LogThread::writeLoop() {
    for (;;) {
        if (!running.load() && queue->empty()) break;
        std::string line = queue->pop();
        if (!line.empty() && fd >= 0) {
            line += '\n';
            writeLine(fd, line);
        }
        if (!running.load() && line.empty()) break;
    }
}

Logger::Logger(const std::string& fileName, int minLevel)
    : fd(openLogFile(fileName, &openErrno)), logThread(&queue, fd), minLevel(minLevel) {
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

void Logger::log(int level, const std::string& message) {
    if (level < minLevel) return;
    queue.push("[" + levelToString(level) + "] " + message);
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
