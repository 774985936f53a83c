// Helpers of the loader's tests: the process's log, an archive on disk read
// back with libzip, and one run of a Loader over a list of tasks.
#pragma once

#include <zip.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ofd/fetch/loader.h"
#include "support/temp_dir.h"

namespace loadertest {

// Lines logged between construction and lines(): the Logger's writer thread
// works asynchronously, so lines() logs an end marker and waits for it.
class LogCapture {
  public:
    LogCapture();
    std::vector<std::string> lines();

  private:
    std::string marker;
};

// How many lines contain text.
int countContaining(const std::vector<std::string>& lines, const std::string& text);

// An archive created on disk, as the conversion job creates it.
class TestArchive {
  public:
    TestArchive();
    ~TestArchive();
    zip_t* handle() { return zip; }
    std::mutex* mutex() { return &zipMutex; }
    // Closes the archive and reads every entry back: name -> bytes.
    std::map<std::string, std::string> close();
    // The entry names in the closed archive's order.
    const std::vector<std::string>& names() const { return entryNames; }

  private:
    testsupport::TempDir dir;
    zip_t* zip = nullptr;
    std::mutex zipMutex;
    std::vector<std::string> entryNames;
};

// Runs the tasks on a Loader with two workers and returns the archive's entries.
std::map<std::string, std::string> runTasks(const std::vector<Task>& tasks,
                                            const LoaderSettings& settings = {});

Task resourceTask(const std::string& source, const std::string& entryName);

// Sets templateDir for one test and restores it afterwards.
class TemplateDirScope {
  public:
    explicit TemplateDirScope(const std::string& dir);
    ~TemplateDirScope();

  private:
    std::string saved;
};

}  // namespace loadertest
