#include "ofd/fetch/local_folder.h"

#include <fcntl.h>

#include <filesystem>

LocalFolder::LocalFolder(const std::string& dir)
    : dir(dir), folder(beneath::openDirectory(dir)), path(beneath::descriptorPath(folder.get())) {}

std::string LocalFolder::resolve(const std::string& source) const {
    const beneath::Descriptor file = beneath::openBeneath(folder.get(), source, O_PATH);
    if (!file.valid()) return {};
    if (!path.empty()) {
        std::string relative = beneath::relativeBeneath(beneath::descriptorPath(file.get()), path);
        if (!relative.empty()) return relative;
    }
    // The system does not tell where the file lies: the source as written,
    // "." and ".." taken away (it was opened beneath the folder, so none
    // climbs out of it).
    const size_t start = source.find_first_not_of('/');
    if (start == std::string::npos) return ".";
    const std::string normal = std::filesystem::path(source.substr(start)).lexically_normal();
    return normal.empty() ? "." : normal;
}

beneath::Descriptor LocalFolder::open(const std::string& source) const {
    return beneath::openBeneath(folder.get(), source, O_RDONLY | O_NONBLOCK | O_NOCTTY);
}

std::string LocalFolder::shown(const std::string& source) const {
    return dir.empty() ? source : dir + "/" + source;
}
