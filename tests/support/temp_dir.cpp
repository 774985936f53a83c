/*
 * Owns a fresh mkdtemp directory for a test and removes it, with its content, at destruction;
 * readFile and sharedDir are helpers beside it.
 */
#include "support/temp_dir.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "paginor-test-XXXXXX").string();
    // mkdtemp writes the random name over XXXXXX in place, so pattern then holds the created path.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Errors are swallowed so the destructor never throws.
    std::filesystem::remove_all(dir, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& content) const {
    const auto path = dir / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
    return path.string();
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string sharedDir() {
    const char* fromEnv = std::getenv("PAGINOR_SHARED_DIR");
    std::filesystem::path dir = fromEnv != nullptr ? fromEnv : PAGINOR_SHARED_DIR;
    std::error_code ec;
    // The environment variable wins over the built-in path, and a folder without tools/ofd-check
    // counts as missing.
    if (std::filesystem::exists(dir / "tools" / "ofd-check", ec)) {
        return std::filesystem::weakly_canonical(dir, ec).string();
    }
    return {};
}

}  // namespace testsupport
