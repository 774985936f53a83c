/*
 * Checks that lazyzip::library loads libzip only on first use, that archives can be written and
 * errors handled through the returned table, and that threads asking at once share one table.
 * MemoryArchive implements a libzip function source that keeps the archive's bytes in a string.
 * withEntry creates an archive on that source, adds one stored entry and closes it. During the
 * close, libzip calls back into handle to write and seek, so the finished archive is in memory
 * with no file involved.
 */
#include "lazyzip/lazyzip.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace {

bool libraryLoaded() {
    void* handle = dlopen("libzip.so.4", RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
}

// An archive written into memory through a function source, as a program
// that only has the table writes one.
class MemoryArchive {
  public:
    // The error record lives as long as the object; copying is disabled because the source holds
    // this object's address as its state.
    explicit MemoryArchive(const lazyzip::Library& zip) : zip(zip) { zip.errorInit(&error); }
    ~MemoryArchive() { zip.errorFini(&error); }
    MemoryArchive(const MemoryArchive&) = delete;
    MemoryArchive& operator=(const MemoryArchive&) = delete;

    // The bytes of an archive with one stored entry of this name and text;
    // "" when the library refuses a step (why is then in failure).
    std::string withEntry(const std::string& name, const std::string& text) {
        // The source's state is this object, and callback routes every command back to handle.
        zip_source_t* self = zip.sourceFunctionCreate(callback, this, &error);
        if (self == nullptr) return fail(zip.errorStrerror(&error));
        // Create and truncate start an empty archive; STAT answers ENOENT, so libzip finds no
        // archive to read. If opening fails, the source was not taken over and is freed here.
        zip_t* archive = zip.openFromSource(self, ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (archive == nullptr) {
            zip.sourceFree(self);
            return fail(zip.errorStrerror(&error));
        }
        // With 0 as the last argument the library does not free the text, which must outlive the
        // close that reads it.
        zip_source_t* entry = zip.sourceBuffer(archive, text.data(), text.size(), 0);
        if (entry == nullptr || zip.fileAdd(archive, name.c_str(), entry, 0) < 0) {
            // A source that was not added still belongs to the caller; discard drops the archive
            // without writing anything.
            if (entry != nullptr) zip.sourceFree(entry);
            failure = zip.strerror(archive);
            zip.discard(archive);
            return "";
        }
        // The only entry must be at index 0; a mismatch is recorded in failure, but the bytes are
        // still returned.
        if (zip.nameLocate(archive, name.c_str(), 0) != 0) failure = "entry not found";
        // The archive is written during close, through BEGIN_WRITE, WRITE, seeks and COMMIT_WRITE
        // in handle. A failed close leaves the archive open, so it is discarded.
        if (zip.close(archive) < 0) {
            failure = zip.strerror(archive);
            zip.discard(archive);
            return "";
        }
        return bytes;
    }

    std::string failure;

  private:
    // Records the reason and gives the empty result, so a failing step returns in one line.
    std::string fail(const char* why) {
        failure = why;
        return "";
    }

    // libzip takes a plain function; the state pointer recovers the MemoryArchive.
    static zip_int64_t callback(void* state, void* data, zip_uint64_t length,
                                zip_source_cmd_t command) {
        return static_cast<MemoryArchive*>(state)->handle(data, length, command);
    }

    zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
        switch (command) {
            case ZIP_SOURCE_SUPPORTS:
                // Tells libzip which commands this source answers; the -1 ends the list.
                return zip.sourceMakeCommandBitmap(
                    ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS,
                    ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                    ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
                    ZIP_SOURCE_REMOVE, ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                    ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, -1);
            case ZIP_SOURCE_STAT:
                zip.errorSet(&error, ZIP_ER_READ, ENOENT);  // no archive yet
                return -1;
            // Copies the stored error into libzip's buffer when it asks why a command failed.
            case ZIP_SOURCE_ERROR:
                return zip.errorToData(&error, data, length);
            // Each write starts from an empty archive at position 0.
            case ZIP_SOURCE_BEGIN_WRITE:
                bytes.clear();
                position = 0;
                return 0;
            case ZIP_SOURCE_WRITE: {
                const auto* text = static_cast<const char*>(data);
                // Overwrites from position and appends whatever runs past the end. With 10 bytes,
                // position 4 and length 8, the overlap is 6, the string grows to 12 bytes and
                // position becomes 12. At the end the overlap is 0 and the write is a plain
                // append.
                const size_t overlap = std::min<size_t>(bytes.size() - position, length);
                bytes.replace(position, overlap, text, length);
                position += length;
                return static_cast<zip_int64_t>(length);
            }
            case ZIP_SOURCE_SEEK_WRITE: {
                // Returns null and sets the error when length is not the size of the argument
                // struct.
                const auto* args =
                    lazyzip::sourceArguments<zip_source_args_seek_t>(zip, data, length, &error);
                if (args == nullptr) return -1;
                // SEEK_SET counts from 0, SEEK_CUR from position, and any other whence from the
                // end. For example, SEEK_END with offset -22 on 100 bytes gives position 78.
                const zip_int64_t base = args->whence == SEEK_SET   ? 0
                                         : args->whence == SEEK_CUR ? position
                                                                    : bytes.size();
                position = static_cast<size_t>(base + args->offset);
                return 0;
            }
            case ZIP_SOURCE_TELL_WRITE:
                return static_cast<zip_int64_t>(position);
            // The bytes are already in place, so nothing is left to commit, roll back, remove or
            // close.
            case ZIP_SOURCE_COMMIT_WRITE:
            case ZIP_SOURCE_ROLLBACK_WRITE:
            case ZIP_SOURCE_REMOVE:
            case ZIP_SOURCE_FREE:
            case ZIP_SOURCE_CLOSE:
                return 0;
            // Any command not handled above fails with ZIP_ER_OPNOTSUPP.
            default:
                zip.errorSet(&error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }

    const lazyzip::Library& zip;
    // Shared by the library calls in withEntry and by the callback, so it holds the most recent
    // failure.
    zip_error_t error;
    // The archive written so far, and the write cursor into it.
    std::string bytes;
    size_t position = 0;
};

// This program does not link the library: it is only loaded once asked for.
TEST(LazyZip, TheLibraryIsLoadedOnFirstUseOnly) {
    // With the library already in the process, loading on first request cannot be observed.
    if (libraryLoaded()) GTEST_SKIP() << "an earlier test in this process opened the library";
    const lazyzip::Library* zip = lazyzip::library();
    ASSERT_NE(zip, nullptr) << lazyzip::openError();
    EXPECT_TRUE(libraryLoaded());
    EXPECT_EQ(lazyzip::openError(), "");
}

TEST(LazyZip, WritesAnArchiveThroughTheTable) {
    const lazyzip::Library* zip = lazyzip::library();
    ASSERT_NE(zip, nullptr) << lazyzip::openError();
    MemoryArchive archive(*zip);
    const std::string bytes = archive.withEntry("Doc_0/Document.xml", "<Document/>");
    ASSERT_FALSE(bytes.empty()) << archive.failure;
    EXPECT_EQ(archive.failure, "");
    // A zip archive starts with a local file header signature.
    EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04", 4));
    EXPECT_NE(bytes.find("Doc_0/Document.xml"), std::string::npos);
    // An archive without a comment ends in a 22-byte end-of-central-directory record that starts
    // with this signature.
    EXPECT_EQ(bytes.substr(bytes.size() - 22, 4), std::string("PK\x05\x06", 4));
}

TEST(LazyZip, ErrorsAndSourceArgumentsThroughTheTable) {
    const lazyzip::Library* zip = lazyzip::library();
    ASSERT_NE(zip, nullptr) << lazyzip::openError();
    zip_error_t error;
    zip->errorInit(&error);
    // The message joins libzip's text for the code with the system text for ENOENT.
    zip->errorSet(&error, ZIP_ER_TMPOPEN, ENOENT);
    EXPECT_EQ(std::string(zip->errorStrerror(&error)),
              "Failure to create temporary file: No such file or directory");
    zip_source_args_seek_t seek{};
    // An argument block of exactly the struct's size comes back as the same pointer.
    EXPECT_EQ(lazyzip::sourceArguments<zip_source_args_seek_t>(*zip, &seek, sizeof seek, &error),
              &seek);
    // A length of 1 is refused and sets the error that reads "Invalid argument".
    EXPECT_EQ(lazyzip::sourceArguments<zip_source_args_seek_t>(*zip, &seek, 1, &error), nullptr);
    EXPECT_EQ(std::string(zip->errorStrerror(&error)), "Invalid argument");
    zip->errorFini(&error);
    // The table's bitmap matches the header macro's bits ORed together.
    EXPECT_EQ(zip->sourceMakeCommandBitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, -1),
              ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_OPEN) |
                  ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_READ));
}

// A run opens the library ahead on a worker while its loader threads may ask
// for it too: all of them wait for the one opening and share it.
TEST(LazyZip, ThreadsThatAskAtOnceShareOneLibrary) {
    std::vector<const lazyzip::Library*> seen(8, nullptr);
    std::vector<std::string> written(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] {
            seen[i] = lazyzip::library();
            if (seen[i] == nullptr) return;
            // Each thread writes its own archive with its own entry name, so each result must hold
            // only that thread's name.
            MemoryArchive archive(*seen[i]);
            written[i] = archive.withEntry("part_" + std::to_string(i) + ".xml", "<Page/>");
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_NE(seen[i], nullptr);
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_NE(written[i].find("part_" + std::to_string(i) + ".xml"), std::string::npos);
    }
}

}  // namespace
