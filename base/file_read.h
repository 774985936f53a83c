// Reading whole files with a cap on their size. Files that the document names
// (resources, fonts) are read only when they are regular files, and a FIFO or
// a device is never waited on. Files named on the command line are the
// user's choice: a pipe is read to its end, only a directory is refused.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

// Caps on the files of one run.
inline constexpr size_t MAX_TEMPLATE_FILE_BYTES = size_t{64} << 20;  // template and includes
inline constexpr size_t MAX_CONFIG_FILE_BYTES = size_t{64} << 20;
inline constexpr size_t MAX_DATA_FILE_BYTES = size_t{256} << 20;
inline constexpr size_t MAX_FONT_FILE_BYTES = size_t{256} << 20;

// Why reading a file gave no bytes.
enum class FileReadResult {
    Ok,
    CannotOpen,   // missing, unreadable
    NotRegular,   // a directory, FIFO, device or socket where a regular file is required
    IsDirectory,  // a directory named on the command line
    TooLarge,
    Empty,
    ReadFailed,  // an I/O error, or the file changed size while read
    NoMemory,
};

const char* describeFileRead(FileReadResult result);

// A malloc buffer and its size, freed unless released.
struct FileBytes {
    struct Free {
        void operator()(unsigned char* p) const;
    };
    std::unique_ptr<unsigned char, Free> data;
    size_t size = 0;
};

// Reads a whole regular file without blocking on FIFOs or devices: the file
// is opened non-blocking and checked with fstat before anything is read.
// An empty file gives Empty.
FileReadResult readRegularFile(const std::string& path, size_t maxBytes, FileBytes& out);

// The same in two steps over a file already opened (O_NONBLOCK, so that
// opening a FIFO did not wait): whether it is a regular file of 1 to maxBytes
// bytes (Ok, with its size), then reading those bytes. Between the two the
// caller may decide whether to take that many bytes at all.
FileReadResult checkOpenedFile(int fd, size_t maxBytes, size_t& size);
FileReadResult readOpenedFile(int fd, size_t size, FileBytes& out);

// Whether the path names a regular file of at most maxBytes (Ok, Empty, or
// why not), for files that a library opens itself; nothing is read.
FileReadResult checkRegularFile(const std::string& path, size_t maxBytes);

// Reads a file named on the command line to its end: a regular file, a pipe
// or a device such as /dev/stdin. A directory gives IsDirectory; more than
// maxBytes gives TooLarge (reading stops there). An empty file is Ok.
FileReadResult readCommandLineFile(const std::string& path, size_t maxBytes, std::string& out);
