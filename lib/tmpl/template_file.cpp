// Template files: reading them without ever waiting on a FIFO or a device,
// keeping includes inside their folder, and checking their text.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "beneath/beneath.h"
#include "tmpl/state.h"

namespace tmpl::detail {

namespace {

bool isWithin(const std::string& path, const std::string& dir) {
    if (dir == "/") return true;
    if (!path.starts_with(dir)) return false;
    return path.size() == dir.size() || path[dir.size()] == '/';
}

// Reads the opened file when it is a regular file of at most maxBytes.
FileStatus readOpened(int fd, size_t maxBytes, std::string& out) {
    struct stat status {};
    if (fstat(fd, &status) != 0) return FileStatus::Missing;
    if (!S_ISREG(status.st_mode)) return FileStatus::NotRegular;
    const auto size = static_cast<uintmax_t>(status.st_size);
    if (maxBytes != 0 && size > maxBytes) return FileStatus::TooLarge;
    out.reserve(static_cast<size_t>(size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            out.clear();
            return FileStatus::Missing;
        }
        if (n == 0) return FileStatus::Ok;
        // The file may have grown since fstat.
        if (maxBytes != 0 && out.size() + static_cast<size_t>(n) > maxBytes) {
            out.clear();
            return FileStatus::TooLarge;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
}

// Non-blocking, so that a FIFO without a writer does not hold the open; the
// opened file is then checked, not the name.
constexpr int READ_FLAGS = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

}  // namespace

FileStatus readTemplateFile(const std::string& path, size_t maxBytes, std::string& out) {
    out.clear();
    if (path.empty()) return FileStatus::Missing;
    const beneath::Descriptor fd(open(path.c_str(), READ_FLAGS));
    if (fd.get() < 0) return errno == EISDIR ? FileStatus::NotRegular : FileStatus::Missing;
    return readOpened(fd.get(), maxBytes, out);
}

FileStatus readTemplateFileBeneath(const std::string& root, const std::string& path,
                                   size_t maxBytes, std::string& out) {
    out.clear();
    const std::string relative = beneath::relativeBeneath(path, root);
    if (relative.empty()) return FileStatus::Outside;
    // The name was checked, but it may have been swapped for a link since:
    // the open itself may not leave the folder, and what it opened is read.
    const beneath::Descriptor folder = beneath::openDirectory(root);
    const beneath::Descriptor fd = beneath::openBeneath(folder.get(), relative, READ_FLAGS);
    if (!fd.valid()) {
        if (fd.failure() == EXDEV || fd.failure() == ELOOP) return FileStatus::Outside;
        return fd.failure() == EISDIR ? FileStatus::NotRegular : FileStatus::Missing;
    }
    return readOpened(fd.get(), maxBytes, out);
}

std::string confinedPath(const std::string& path, const std::string& root) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error) return {};
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    if (error) return {};
    std::string text = resolved.lexically_normal().string();
    if (!isWithin(text, root)) return {};
    return text;
}

size_t firstInvalidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    size_t pos = 0;
    while (pos < size) {
        const unsigned char lead = bytes[pos];
        if (lead < 0x80) {
            ++pos;
            continue;
        }
        size_t length = 0;
        char32_t value = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            value = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            value = lead & 0x07;
        } else {
            return pos;
        }
        if (pos + length > size) return pos;
        for (size_t k = 1; k < length; ++k) {
            if ((bytes[pos + k] & 0xC0) != 0x80) return pos;
            value = (value << 6) | (bytes[pos + k] & 0x3F);
        }
        static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < minimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return pos;
        }
        pos += length;
    }
    return std::string_view::npos;
}

}  // namespace tmpl::detail
