// Writing a package record's parts into a real archive, as the conversion
// does once the loader has stopped, and reading the archive back.
#pragma once

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "ofd/parts/package_writer.h"

namespace ofdtest {

// Writes every part of the record into a new archive at path, with the files
// the loader would have fetched, the parts deflated on the given number of
// threads; the number of parts not stored.
inline int writeWholePackage(std::unique_ptr<OFDRoot> root, const std::string& path,
                             const std::map<std::string, std::string>& files = {},
                             unsigned deflateThreads = defaultWorkThreads()) {
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    EXPECT_NE(archive, nullptr) << path;
    if (archive == nullptr) return -1;
    for (const auto& [name, bytes] : files) {
        void* copy = std::malloc(bytes.size());
        std::memcpy(copy, bytes.data(), bytes.size());
        zip_source_t* source = zip_source_buffer(archive, copy, bytes.size(), 1);
        EXPECT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0) << name;
    }
    int failures = 0;
    {
        // The writers in the conversion's order (its log lines left out).
        PackageWriter job(std::move(root));
        job.root->workThreads = deflateThreads;
        const Document& doc = *job.root->document;
        failures += job.writeOfdXml(archive) + job.writeDocumentXml(archive);
        failures += job.writePages(archive);
        if (!doc.fonts.empty()) failures += job.writePublicRes(archive);
        if (!doc.multiMedias.empty()) failures += job.writeDocumentRes(archive);
        if (!doc.attachments.empty()) failures += job.writeAttachments(archive);
        if (!doc.engineeringObjects.empty()) failures += job.writeEngineeringObjects(archive);
        if (doc.customTags != nullptr) failures += job.writeCustomTags(archive);
    }
    EXPECT_EQ(zip_close(archive), 0);
    return failures;
}

// Makes an archive at path that holds one entry. Opened read-only it takes
// no new entry, so every part written into it is refused.
inline void writeOneEntryArchive(const std::string& path) {
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    ASSERT_NE(archive, nullptr) << path;
    zip_source_t* source = zip_source_buffer(archive, "x", 1, 0);
    ASSERT_GE(zip_file_add(archive, "keep.txt", source, 0), 0);
    ASSERT_EQ(zip_close(archive), 0);
}

// Every entry of an archive by name.
inline std::map<std::string, std::string> readEntries(const std::string& path) {
    std::map<std::string, std::string> entries;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, nullptr);
    EXPECT_NE(archive, nullptr) << path;
    if (archive == nullptr) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        std::string bytes(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (file != nullptr) {
            zip_fread(file, bytes.data(), stat.size);
            zip_fclose(file);
        }
        entries[stat.name] = bytes;
    }
    zip_close(archive);
    return entries;
}

}  // namespace ofdtest
