#include "ofd/archive/output_archive.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/interrupt.h"
#include "base/logger.h"

namespace {

// The state of the libzip source that stands for the output file.
class OutputFile {
  public:
    explicit OutputFile(std::string finalPath) : finalPath(std::move(finalPath)) {
        zip_error_init(&error);
    }
    ~OutputFile() {
        discard();
        zip_error_fini(&error);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command);

  private:
    zip_int64_t fail(int zipError, int systemError) {
        zip_error_set(&error, zipError, systemError);
        return -1;
    }
    zip_int64_t begin();
    zip_int64_t write(const void* data, zip_uint64_t length);
    zip_int64_t seek(void* data, zip_uint64_t length);
    zip_int64_t tell();
    zip_int64_t commit();
    // Closes and removes the temporary file, when there is one.
    void discard();
    // Writes what is buffered to its place in the file; false, with errno
    // set, when the system refuses.
    bool flush();
    bool writeAt(const char* bytes, size_t length, zip_uint64_t offset);

    std::string finalPath;
    std::string temporaryPath;
    int fd = -1;
    zip_error_t error;
    // libzip writes an entry in small pieces (header, name, data) and then
    // goes back to fill in the header, each step a call of its own: the
    // bytes are gathered here and reach the file in large writes instead of
    // a system call for every piece. The buffer holds the file's bytes from
    // bufferStart on; position is where the next write goes.
    std::string buffer;
    zip_uint64_t bufferStart = 0;
    zip_uint64_t position = 0;
    // The end of what has reached the file itself.
    zip_uint64_t fileEnd = 0;
};

// Past this many bytes the buffer goes to the file; a piece this large is
// written as it is.
constexpr size_t OUTPUT_BUFFER_SIZE = 1 << 20;

zip_int64_t OutputFile::handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(
                ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE,
                ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_REMOVE, -1);
        case ZIP_SOURCE_STAT:
            // The archive is always made anew: to libzip there is none yet.
            return fail(ZIP_ER_READ, ENOENT);
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&error, data, length);
        case ZIP_SOURCE_BEGIN_WRITE:
            return begin();
        case ZIP_SOURCE_WRITE:
            return write(data, length);
        case ZIP_SOURCE_SEEK_WRITE:
            return seek(data, length);
        case ZIP_SOURCE_TELL_WRITE:
            return tell();
        case ZIP_SOURCE_COMMIT_WRITE:
            return commit();
        case ZIP_SOURCE_ROLLBACK_WRITE:
            discard();
            return 0;
        case ZIP_SOURCE_REMOVE:
            // Asked for when an archive without entries is closed: an earlier
            // file is left alone and nothing is written.
            return 0;
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_FREE:
            delete this;
            return 0;
        default:
            // Reading: an archive that was never written has nothing to read.
            return fail(ZIP_ER_OPNOTSUPP, 0);
    }
}

constexpr char TEMPORARY_MARK[] = ".part-";
constexpr size_t RANDOM_LETTERS = 6;

// The temporary name without its random letters: "<output>.part-", the
// output's own name cut (on a character boundary) so that the whole name
// stays within the longest name the folder's file system takes.
std::string temporaryStem(const std::string& finalPath) {
    const size_t slash = finalPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : finalPath.substr(0, slash + 1);
    std::string name = finalPath.substr(folder.size());
    const long longest = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    const size_t room = static_cast<size_t>(longest > 0 ? longest : NAME_MAX);
    const size_t added = sizeof TEMPORARY_MARK - 1 + RANDOM_LETTERS;
    if (name.size() + added > room) {
        size_t cut = room > added ? room - added : 0;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80) --cut;
        name.resize(cut);
    }
    return folder + name + TEMPORARY_MARK;
}

// Six random letters or digits for a temporary name; empty when the system
// gives no random bytes.
std::string randomSuffix() {
    static constexpr char ALPHABET[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[RANDOM_LETTERS] = {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return {};
    std::string suffix;
    for (const unsigned char byte : bytes) suffix += ALPHABET[byte % (sizeof ALPHABET - 1)];
    return suffix;
}

zip_int64_t OutputFile::begin() {
    discard();
    // Created and registered as one step: an interrupt never finds a file it
    // does not know.
    const InterruptsBlocked blocked;
    const std::string stem = temporaryStem(finalPath);
    std::string path;
    int created = -1;
    for (int attempt = 0; attempt < 100 && created < 0; ++attempt) {
        const std::string suffix = randomSuffix();
        if (suffix.empty()) return fail(ZIP_ER_TMPOPEN, errno);
        path = stem + suffix;
        // 0666 less the umask, as any new file.
        created = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (created < 0 && errno != EEXIST) return fail(ZIP_ER_TMPOPEN, errno);
    }
    if (created < 0) return fail(ZIP_ER_TMPOPEN, EEXIST);
    if (!registerTemporaryFile(path)) {
        close(created);
        unlink(path.c_str());
        return fail(ZIP_ER_TMPOPEN, ENAMETOOLONG);
    }
    fd = created;
    temporaryPath = path;
    buffer.clear();
    bufferStart = position = fileEnd = 0;
    // The package that replaces an earlier file keeps its permissions.
    struct stat earlier {};
    if (stat(finalPath.c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode) &&
        fchmod(fd, earlier.st_mode & 07777) != 0) {
        const int why = errno;
        discard();
        return fail(ZIP_ER_TMPOPEN, why);
    }
    return 0;
}

bool OutputFile::writeAt(const char* bytes, size_t length, zip_uint64_t offset) {
    size_t done = 0;
    while (done < length) {
        const ssize_t n =
            ::pwrite(fd, bytes + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    fileEnd = std::max(fileEnd, offset + length);
    return true;
}

bool OutputFile::flush() {
    if (buffer.empty()) return true;
    const bool written = writeAt(buffer.data(), buffer.size(), bufferStart);
    bufferStart += buffer.size();
    buffer.clear();
    return written;
}

zip_int64_t OutputFile::write(const void* data, zip_uint64_t length) {
    const auto* bytes = static_cast<const char*>(data);
    const zip_uint64_t bufferEnd = bufferStart + buffer.size();
    if (position < bufferStart || position > bufferEnd || length >= OUTPUT_BUFFER_SIZE) {
        // Not where the buffer goes on, or too large to copy: what is
        // buffered goes first, so that the file's bytes stay in order.
        if (!flush()) return fail(ZIP_ER_WRITE, errno);
        bufferStart = position;
    }
    if (length >= OUTPUT_BUFFER_SIZE) {
        if (!writeAt(bytes, length, position)) return fail(ZIP_ER_WRITE, errno);
        position += length;
        bufferStart = position;
        return static_cast<zip_int64_t>(length);
    }
    try {
        const auto at = static_cast<size_t>(position - bufferStart);
        const size_t overlap = std::min(buffer.size() - at, static_cast<size_t>(length));
        buffer.replace(at, overlap, bytes, length);
    } catch (const std::bad_alloc&) {
        return fail(ZIP_ER_MEMORY, 0);
    }
    position += length;
    if (buffer.size() >= OUTPUT_BUFFER_SIZE && !flush()) return fail(ZIP_ER_WRITE, errno);
    return static_cast<zip_int64_t>(length);
}

zip_int64_t OutputFile::seek(void* data, zip_uint64_t length) {
    const auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &error);
    if (args == nullptr) return -1;
    zip_int64_t base = 0;
    switch (args->whence) {
        case SEEK_SET:
            break;
        case SEEK_CUR:
            base = static_cast<zip_int64_t>(position);
            break;
        case SEEK_END:
            base = static_cast<zip_int64_t>(std::max(fileEnd, bufferStart + buffer.size()));
            break;
        default:
            return fail(ZIP_ER_INVAL, 0);
    }
    if (args->offset < -base) return fail(ZIP_ER_SEEK, EINVAL);
    position = static_cast<zip_uint64_t>(base + args->offset);
    return 0;
}

zip_int64_t OutputFile::tell() {
    return static_cast<zip_int64_t>(position);
}

zip_int64_t OutputFile::commit() {
    if (!flush()) {
        const int why = errno;
        discard();
        return fail(ZIP_ER_WRITE, why);
    }
    // A failed close can be the first report of a failed write (NFS, quotas).
    const int closed = close(fd);
    const int closeError = errno;
    fd = -1;
    if (closed != 0) {
        discard();
        return fail(ZIP_ER_WRITE, closeError);
    }
    // The path was checked before the run; it may have changed since.
    if (const auto refusal = outputPathRefusal(finalPath)) {
        logErrorFormat("output file %s is %s, not a regular file: not replaced", finalPath.c_str(),
                       refusal->c_str());
        discard();
        return fail(ZIP_ER_RENAME, EEXIST);
    }
    if (const int renameError = moveIntoPlace(temporaryPath, finalPath)) {
        discard();
        return fail(ZIP_ER_RENAME, renameError);
    }
    temporaryPath.clear();
    return 0;
}

void OutputFile::discard() {
    std::string().swap(buffer);
    const InterruptsBlocked blocked;
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
    if (!temporaryPath.empty()) {
        unlink(temporaryPath.c_str());
        unregisterTemporaryFile(temporaryPath);
        temporaryPath.clear();
    }
}

zip_int64_t outputFileCallback(void* state, void* data, zip_uint64_t length,
                               zip_source_cmd_t command) {
    return static_cast<OutputFile*>(state)->handle(data, length, command);
}

}  // namespace

std::optional<std::string> outputPathRefusal(const std::string& outputPath) {
    struct stat status {};
    if (stat(outputPath.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return std::nullopt;
    switch (status.st_mode & S_IFMT) {
        case S_IFDIR:
            return "a directory";
        case S_IFCHR:
            return "a character device";
        case S_IFBLK:
            return "a block device";
        case S_IFIFO:
            return "a FIFO";
        case S_IFSOCK:
            return "a socket";
        default:
            return "a special file";
    }
}

std::optional<std::string> outputFolderRefusal(const std::string& outputPath) {
    const size_t slash = outputPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : outputPath.substr(0, slash);
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return "does not exist";
        return std::string("cannot be used (") + std::strerror(error) + ")";
    }
    if (!S_ISDIR(status.st_mode)) return "does not exist";
    return std::nullopt;
}

zip_t* openOutputArchive(const std::string& outputPath, std::string& why) {
    zip_error_t error;
    zip_error_init(&error);
    zip_t* archive = nullptr;
    if (auto* file = new (std::nothrow) OutputFile(outputPath)) {
        if (zip_source_t* source = zip_source_function_create(outputFileCallback, file, &error)) {
            // From here the source owns the file state (it is freed with the source).
            archive = zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error);
            if (archive == nullptr) zip_source_free(source);
        } else {
            delete file;
        }
    } else {
        zip_error_set(&error, ZIP_ER_MEMORY, 0);
    }
    if (archive == nullptr) why = zip_error_strerror(&error);
    zip_error_fini(&error);
    return archive;
}
