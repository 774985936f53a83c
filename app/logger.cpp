#include "app/logger.h"

#include <fstream>
#include <utility>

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

LogThread::LogThread(LogQueue* queue, std::string fileName)
    : queue(queue), fileName(std::move(fileName)) {}

void LogThread::start() {
    thread = std::thread(&LogThread::writeLoop, this);
}

void LogThread::stop() {
    running.exchange(false);
    queue->push("");  // wakes the writer; it leaves when it reaches this line
    if (thread.joinable()) thread.join();
}

void LogThread::writeLoop() {
    // A file that cannot be opened leaves the stream failed: lines are dropped.
    std::ofstream out(fileName, std::ios::out | std::ios::app);
    for (;;) {
        if (!running.load() && queue->empty()) break;
        std::string line = queue->pop();
        if (!line.empty()) {
            out << line << '\n';
            out.flush();
        }
        if (!running.load() && line.empty()) break;
    }
}

Logger::Logger(const std::string& fileName, int minLevel)
    : logThread(&queue, fileName), minLevel(minLevel) {
    logThread.start();
}

Logger::~Logger() {
    logThread.stop();
}

void Logger::init(const std::string& fileName, int minLevel) {
    std::lock_guard<std::mutex> lock(initMutex);
    if (!instance) instance = std::make_unique<Logger>(fileName, minLevel);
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
