/*
 * Reads input files whole into memory, checking the opened descriptor. readRegularFile opens
 * without blocking, lets checkOpenedFile demand a non-empty regular file within the limit, then
 * readOpenedFile reads exactly the size fstat gave into a malloc buffer; checkRegularFile runs
 * only the checks. readCommandLineFile instead blocks, accepts pipes and enforces the limit as the
 * text grows. FileDescriptor closes the descriptor on every return path.
 */
#include "base/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace {

// A negative value means no descriptor, so a failed open can be wrapped and is never closed;
// copying is deleted so a descriptor is closed once.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd(fd) {}
    ~FileDescriptor() {
        if (fd >= 0) close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd; }

  private:
    int fd;
};

// Repeats only reads interrupted by a signal; otherwise returns read's own result: a count, 0 at
// end of file, or -1 with errno set.
ssize_t readRetrying(int fd, void* data, size_t count) {
    ssize_t n;
    do {
        n = read(fd, data, count);
    } while (n < 0 && errno == EINTR);
    return n;
}

int openNonBlocking(const std::string& path) {
    return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

}  // namespace

void FileBytes::Free::operator()(unsigned char* p) const {
    std::free(p);
}

const char* describeFileRead(FileReadResult result) {
    switch (result) {
        case FileReadResult::Ok:
            return "read";
        case FileReadResult::CannotOpen:
            return "cannot be opened";
        case FileReadResult::NotRegular:
            return "not a regular file";
        case FileReadResult::IsDirectory:
            return "is a directory";
        case FileReadResult::TooLarge:
            return "too large";
        case FileReadResult::Empty:
            return "empty";
        case FileReadResult::ReadFailed:
            return "read failed";
        case FileReadResult::NoMemory:
            return "out of memory";
    }
    return "unknown";
}

// The checks run in this order, and size stays 0 unless Ok: with maxBytes 100, a 0-byte file is
// Empty and a 101-byte file TooLarge.
FileReadResult checkOpenedFile(int fd, size_t maxBytes, size_t& size) {
    size = 0;
    if (fd < 0) return FileReadResult::CannotOpen;
    struct stat status {};
    if (fstat(fd, &status) != 0) return FileReadResult::ReadFailed;
    if (!S_ISREG(status.st_mode)) return FileReadResult::NotRegular;
    if (status.st_size <= 0) return FileReadResult::Empty;
    if (static_cast<uintmax_t>(status.st_size) > maxBytes) return FileReadResult::TooLarge;
    size = static_cast<size_t>(status.st_size);
    return FileReadResult::Ok;
}

// Works in a local FileBytes and moves it into out only on success, so every failure leaves out
// empty. The read must end at exactly size bytes: with size 10, a file cut to 8 ends early and one
// grown to 11 yields a byte on the extra read; both give ReadFailed.
FileReadResult readOpenedFile(int fd, size_t size, FileBytes& out) {
    out.data.reset();
    out.size = 0;
    FileBytes bytes;
    bytes.data.reset(static_cast<unsigned char*>(std::malloc(size)));
    if (!bytes.data) return FileReadResult::NoMemory;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = readRetrying(fd, bytes.data.get() + done, size - done);
        if (n < 0) return FileReadResult::ReadFailed;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    if (done != size) return FileReadResult::ReadFailed;  // shrank while read
    unsigned char extra;
    if (readRetrying(fd, &extra, 1) != 0) return FileReadResult::ReadFailed;  // grew
    bytes.size = size;
    out = std::move(bytes);
    return FileReadResult::Ok;
}

FileReadResult readRegularFile(const std::string& path, size_t maxBytes, FileBytes& out) {
    out.data.reset();
    out.size = 0;
    // Opened without blocking (a FIFO without a writer returns at once), and
    // the opened file is checked, so that nothing can swap the name in between.
    FileDescriptor fd(openNonBlocking(path));
    size_t size = 0;
    const FileReadResult opened = checkOpenedFile(fd.get(), maxBytes, size);
    if (opened != FileReadResult::Ok) return opened;
    return readOpenedFile(fd.get(), size, out);
}

FileReadResult checkRegularFile(const std::string& path, size_t maxBytes) {
    FileDescriptor fd(openNonBlocking(path));
    size_t size = 0;
    return checkOpenedFile(fd.get(), maxBytes, size);
}

FileReadResult readCommandLineFile(const std::string& path, size_t maxBytes, std::string& out) {
    out.clear();
    // Blocking: a pipe named here is the user's and is read to its end.
    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        // A directory is caught here or, when open succeeds on it, by the fstat check below.
        return errno == EISDIR ? FileReadResult::IsDirectory : FileReadResult::CannotOpen;
    }
    struct stat status {};
    if (fstat(fd.get(), &status) != 0) return FileReadResult::ReadFailed;
    if (S_ISDIR(status.st_mode)) return FileReadResult::IsDirectory;
    if (S_ISREG(status.st_mode) && static_cast<uintmax_t>(status.st_size) > maxBytes) {
        return FileReadResult::TooLarge;
    }
    // Unlike readRegularFile, an empty source gives Ok with empty text. A bad_alloc from reserve
    // or append becomes NoMemory.
    try {
        if (S_ISREG(status.st_mode)) out.reserve(static_cast<size_t>(status.st_size));
        char buffer[65536];
        for (;;) {
            const ssize_t n = readRetrying(fd.get(), buffer, sizeof buffer);
            if (n < 0) return FileReadResult::ReadFailed;
            if (n == 0) return FileReadResult::Ok;
            // Checked per chunk for sources of unknown size: with maxBytes 100000, two full
            // 65536-byte chunks would make 131072, so the text is dropped and TooLarge returned.
            if (out.size() + static_cast<size_t>(n) > maxBytes) {
                out.clear();
                out.shrink_to_fit();
                return FileReadResult::TooLarge;
            }
            out.append(buffer, static_cast<size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        out.clear();
        out.shrink_to_fit();
        return FileReadResult::NoMemory;
    }
}
