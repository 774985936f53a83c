/*
 * Remembers the record ID of each fetched source by kind and text, and of a local file also by
 * kind and resolved path; find fills localPath for a new source, which the caller then passes to
 * add.
 */
#include "ofd/fetch/media_registry.h"

#include "ofd/fetch/loader.h"

namespace {

std::pair<std::string, std::string> fileKey(const std::string& type, const std::string& path) {
    // The leading NUL keeps a path key from ever matching a source text.
    return {type, std::string(1, '\0') + path};
}

}  // namespace

std::optional<int> MediaRegistry::find(const std::string& type, const std::string& source,
                                       const Loader* loader, std::string& localPath) {
    localPath.clear();
    auto key = std::make_pair(type, source);
    const auto known = ids.find(key);
    if (known != ids.end()) return known->second;
    if (loader != nullptr && !isRemoteUrl(source) && !isDataUrl(source)) {
        localPath = loader->resolveLocal(source);
    }
    // Remote and data URLs, and missing files, end here as new sources.
    if (localPath.empty()) return std::nullopt;
    const auto sameFile = ids.find(fileKey(type, localPath));
    if (sameFile == ids.end()) return std::nullopt;
    const int id = sameFile->second;
    // Stores this spelling too, so the next lookup hits directly.
    ids.emplace(std::move(key), id);
    return id;
}

void MediaRegistry::add(const std::string& type, const std::string& source,
                        const std::string& localPath, int id) {
    ids.emplace(std::make_pair(type, source), id);
    if (!localPath.empty()) ids.emplace(fileKey(type, localPath), id);
}
