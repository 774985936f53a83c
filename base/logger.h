// Process-wide logger: callers format one line and queue it; a single writer
// thread appends the lines to the log file in queue order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

constexpr int LOG_DEBUG = 0;
constexpr int LOG_INFO = 1;
constexpr int LOG_WARN = 2;
constexpr int LOG_ERROR = 3;

// Printed on standard output (no newline) when something logs before Logger::init.
inline constexpr const char* LOGGER_NOT_INITIALIZED =
    "Logger is not initialized. Call Logger::init() first.";

class LogQueue {
  public:
    void push(const std::string& line);
    std::string pop();
    bool empty();

  private:
    std::deque<std::string> lines;
    std::mutex mutex;
    std::condition_variable condition;
};

class LogThread {
  public:
    // Writes to fd (not owned; -1 drops every line), the file fileName.
    LogThread(LogQueue* queue, int fd, std::string fileName);
    void start();
    // Writes every line queued so far, then ends the writer and waits for it.
    void stop();

  private:
    void writeLoop();
    // One line in one write; the first failure is reported on standard error.
    void writeLine(const std::string& line);

    std::thread thread;
    LogQueue* queue;
    std::atomic<bool> running{true};
    int fd;
    std::string fileName;
    bool failureReported = false;  // the writer's own
};

class Logger {
  public:
    // Opens the file at once on the calling thread, created or appended,
    // without blocking (a FIFO that no process reads is refused, not waited
    // for). A file that cannot be opened drops every line. The first write
    // that fails (a full disk, /dev/full, a reader gone) is reported once on
    // standard error with its reason; the run goes on.
    Logger(const std::string& fileName, int minLevel);
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Creates the process-wide logger once; true when its file is open.
    static bool init(const std::string& fileName, int minLevel);
    // Null until init; set once on the main thread before any other thread logs.
    static Logger* getInstance() { return instance.get(); }

    // The open log file, or -1; openError() is then the reason (an errno).
    int fileDescriptor() const { return fd; }
    int openError() const { return openErrno; }

    // Writes every line logged so far and ends the writer; lines logged
    // later are dropped. For an end of the process that runs no destructors.
    void finish() { logThread.stop(); }

    // Queues "[LEVEL] message" as one line: control characters in the
    // message are shown escaped (\n, \r, \t, \xNN), so that no text that
    // reaches a message can break the line or forge another, and URLs are
    // shown without user-info, query and fragment (redactUrlsIn).
    void log(int level, const std::string& message);
    void debug(const std::string& message) { log(LOG_DEBUG, message); }
    void info(const std::string& message) { log(LOG_INFO, message); }
    void warn(const std::string& message) { log(LOG_WARN, message); }
    void error(const std::string& message) { log(LOG_ERROR, message); }

    static std::string levelToString(int level);

  private:
    LogQueue queue;
    int openErrno = 0;  // before fd, which the constructor opens and which sets it
    int fd = -1;
    LogThread logThread;
    int minLevel;

    static std::unique_ptr<Logger> instance;
    static std::mutex initMutex;
};

// The message with its control characters (below 0x20, and 0x7f) escaped as
// \n, \r, \t or \xNN; other bytes are kept.
std::string escapeControlCharacters(const std::string& message);

// Logs a fixed message at a level, or prints the not-initialised notice.
void logMessage(int level, const std::string& message);

namespace logging_detail {
inline constexpr size_t FORMAT_BUFFER_SIZE = 1024;

// Formats into a 1024-byte buffer (longer output is cut at 1023 bytes) and logs it.
template <typename... Args>
void logFormatted(int level, const std::string& format, Args... args) {
    if (Logger::getInstance() == nullptr) {
        std::fputs(LOGGER_NOT_INITIALIZED, stdout);
        return;
    }
    char buffer[FORMAT_BUFFER_SIZE];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(buffer, sizeof buffer, format.c_str(), args...);
#pragma GCC diagnostic pop
    Logger::getInstance()->log(level, buffer);
}
}  // namespace logging_detail

template <typename... Args>
void logInfoFormat(const std::string& format, Args... args) {
    logging_detail::logFormatted(LOG_INFO, format, args...);
}
template <typename... Args>
void logWarnFormat(const std::string& format, Args... args) {
    logging_detail::logFormatted(LOG_WARN, format, args...);
}
template <typename... Args>
void logErrorFormat(const std::string& format, Args... args) {
    logging_detail::logFormatted(LOG_ERROR, format, args...);
}
