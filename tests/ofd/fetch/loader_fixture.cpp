/*
 * Supports the loader tests with a log file shared by the whole process and sliced per test by
 * marker lines, an archive written to a temporary directory and read back entry by entry, and
 * helpers that build resource tasks and run them through a Loader. logPath creates the log on
 * first use, and LogCapture makes sure this happens before its begin marker is logged. runTasks
 * destroys the Loader before closing the archive, so every entry the workers added is written out.
 */
#include "loader_fixture.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "base/logger.h"
#include "base/paths.h"

namespace loadertest {

namespace {

// One log file for the whole test process, removed when it ends.
struct ProcessLog {
    std::string path;
    // Built on the first call to logPath as a function-local static, so Logger::init runs once per
    // process; the pid in the name keeps test processes that run at the same time apart.
    ProcessLog() {
        path = (std::filesystem::temp_directory_path() /
                ("paginor-loader-tests-" + std::to_string(getpid()) + ".log"))
                   .string();
        Logger::init(path, LOG_DEBUG);
    }
    // Runs at process exit, when static objects are destroyed.
    ~ProcessLog() { std::filesystem::remove(path); }
};

const std::string& logPath() {
    static ProcessLog log;
    return log.path;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

LogCapture::LogCapture() {
    // The atomic counter gives every capture in the process its own marker, even when captures are
    // made on different threads.
    static std::atomic<int> counter{0};
    // Called only for its side effect: the logger is initialized before the begin marker is
    // logged.
    logPath();
    marker = "capture-" + std::to_string(counter++);
    logMessage(LOG_DEBUG, "begin " + marker);
}

std::vector<std::string> LogCapture::lines() {
    // Lines are compared whole, so a line counts as a marker only when it is exactly the level tag
    // followed by the message.
    const std::string begin = "[LOG_DEBUG] begin " + marker;
    const std::string end = "[LOG_DEBUG] end " + marker;
    logMessage(LOG_DEBUG, "end " + marker);
    // The log writer may lag on a busy machine; only a lost line waits this long.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        // Re-reads the whole file on each try, 5 ms apart, and returns as soon as the end marker
        // appears after the begin marker.
        const auto all = splitLines(testsupport::readFile(logPath()));
        std::vector<std::string> captured;
        bool inside = false;
        for (const auto& line : all) {
            if (line == begin) {
                inside = true;
            } else if (line == end) {
                return captured;
            } else if (inside) {
                captured.push_back(line);
            }
        }
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("log marker never reached the log file");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int countContaining(const std::vector<std::string>& lines, const std::string& text) {
    int count = 0;
    for (const auto& line : lines) {
        if (line.find(text) != std::string::npos) ++count;
    }
    return count;
}

TestArchive::TestArchive() {
    zip = zip_open(dir.file("out.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    if (zip == nullptr) throw std::runtime_error("cannot create the test archive");
}

TestArchive::~TestArchive() {
    if (zip != nullptr) zip_discard(zip);
}

std::map<std::string, std::string> TestArchive::close() {
    std::map<std::string, std::string> entries;
    if (zip_close(zip) != 0) throw std::runtime_error(zip_strerror(zip));
    // Cleared only after a successful close, so the destructor does not discard the written
    // archive; after a failed close the destructor still discards it.
    zip = nullptr;
    // libzip writes no file for an archive without entries.
    if (!std::filesystem::exists(dir.file("out.zip"))) return entries;
    int error = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency when it opens it, so a malformed
    // file fails here.
    zip_t* reader = zip_open(dir.file("out.zip").c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (reader == nullptr) throw std::runtime_error("cannot reopen the archive");
    const zip_int64_t count = zip_get_num_entries(reader, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        zip_stat_index(reader, static_cast<zip_uint64_t>(i), 0, &stat);
        std::string bytes(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(reader, static_cast<zip_uint64_t>(i), 0);
        if (file == nullptr) throw std::runtime_error("cannot open an archive entry");
        const zip_int64_t read = zip_fread(file, bytes.data(), bytes.size());
        zip_fclose(file);
        // A short read would leave trailing zero bytes in the entry, so it is treated as an error.
        if (read != static_cast<zip_int64_t>(bytes.size())) {
            throw std::runtime_error("short read of an archive entry");
        }
        entries[stat.name] = bytes;
        // The map is sorted by name, so libzip's own order of the entries is kept only in
        // entryNames.
        entryNames.emplace_back(stat.name);
    }
    zip_close(reader);
    return entries;
}

std::map<std::string, std::string> runTasks(const std::vector<Task>& tasks,
                                            const LoaderSettings& settings) {
    TestArchive archive;
    {
        // The inner scope destroys the Loader, already stopped, before close reads the archive.
        Loader loader(archive.handle(), archive.mutex(), 2, settings);
        for (const Task& task : tasks) loader.addTask(task);
        loader.stop();
    }
    return archive.close();
}

Task resourceTask(const std::string& source, const std::string& entryName) {
    Task task;
    task.source = source;
    task.entryName = entryName;
    task.type = TASK_RESOURCE;
    return task;
}

TemplateDirScope::TemplateDirScope(const std::string& dir) : saved(templateDir) {
    templateDir = dir;
}

TemplateDirScope::~TemplateDirScope() {
    templateDir = saved;
}

}  // namespace loadertest
