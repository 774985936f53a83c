/*
 * Derives the template directory from the given path and the executable's directory from
 * /proc/self/exe.
 */
#include "base/paths.h"

#include <unistd.h>

#include <filesystem>

std::string templateDir;

void setTemplateDir(const std::string& templatePath) {
    templateDir = std::filesystem::path(templatePath).parent_path().string();
}

std::string executableDir() {
    char buffer[4096];
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer, 4095);
    if (length <= 0) return {};
    const std::string path(buffer, static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return {};
    return path.substr(0, slash);
}
