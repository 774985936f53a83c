#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// A fresh directory under the system's temporary folder, removed with its content.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return dir; }
    std::string file(const std::string& name) const { return (dir / name).string(); }
    // Writes text into a file under the directory and returns its path.
    std::string write(const std::string& name, const std::string& content) const;

  private:
    std::filesystem::path dir;
};

std::string readFile(const std::string& path);

// The workplace's shared folder (schemas, ofd-check), or "" when it is missing.
std::string sharedDir();

}  // namespace testsupport

// Skips the current test when the workplace's shared folder is not there.
#define REQUIRE_SHARED_DIR()                                                             \
    do {                                                                                 \
        if (testsupport::sharedDir().empty())                                            \
            GTEST_SKIP() << "../shared (OFD schemas and ofd-check) is not present here"; \
    } while (0)
