#include "beneath/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace beneath {

namespace {

// Whether openat2 is there: -1 until the first call has tried it.
std::atomic<int> kernelWalk{-1};

// The kernel refuses a ".." it cannot prove safe while names move (EAGAIN);
// a few tries get past a rename that merely happened at the same time.
constexpr int KERNEL_WALK_TRIES = 8;

Descriptor failed(int error) {
    return Descriptor(-1, error);
}

Descriptor walkInKernel(int dir, const std::string& path, int flags) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (int attempt = 0;; ++attempt) {
        const long fd = syscall(SYS_openat2, dir, path.c_str(), &how, sizeof how);
        if (fd >= 0) return Descriptor(static_cast<int>(fd));
        const int error = errno;
        if (error == EINTR || (error == EAGAIN && attempt + 1 < KERNEL_WALK_TRIES)) continue;
        return failed(error);
    }
}

// A component that could not be opened as a directory: ELOOP when it is a
// symbolic link, else the open's error.
int componentError(int at, const std::string& name, int error) {
    struct stat status {};
    if (error == ENOTDIR && fstatat(at, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(status.st_mode)) {
        return ELOOP;
    }
    return error;
}

Descriptor walkWithoutLinks(int dir, std::string_view path, int flags) {
    // ".." is taken lexically: nothing but the components kept is ever
    // opened, each beneath the one before, so a link skipped by ".." is
    // never followed either.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (parts.empty()) return failed(EXDEV);
            parts.pop_back();
            continue;
        }
        parts.emplace_back(part);
    }
    if (parts.empty()) {
        const int fd = openat(dir, ".", flags | O_CLOEXEC);
        return fd >= 0 ? Descriptor(fd) : failed(errno);
    }
    Descriptor held;
    int at = dir;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const int next =
            openat(at, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) return failed(componentError(at, parts[i], errno));
        held = Descriptor(next);
        at = next;
    }
    const int fd = openat(at, parts.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return failed(errno);  // ELOOP for a link
    Descriptor opened(fd);
    if ((flags & O_PATH) != 0) {
        // O_PATH with O_NOFOLLOW opens a link itself instead of refusing it.
        struct stat status {};
        if (fstat(fd, &status) != 0) return failed(errno);
        if (S_ISLNK(status.st_mode)) return failed(ELOOP);
    }
    return opened;
}

}  // namespace

Descriptor::~Descriptor() {
    if (fd >= 0) close(fd);
}

Descriptor::Descriptor(Descriptor&& other) noexcept
    : fd(std::exchange(other.fd, -1)), error(other.error) {}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        if (fd >= 0) close(fd);
        fd = std::exchange(other.fd, -1);
        error = other.error;
    }
    return *this;
}

Descriptor openDirectory(const std::string& path) {
    const int fd = open(path.empty() ? "." : path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 ? Descriptor(fd) : failed(errno);
}

Descriptor openBeneath(int dir, std::string_view path, int flags, Walk walk) {
    // Relative to the directory whatever it begins with.
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.find('\0') != std::string_view::npos) return failed(ENOENT);
    if (walk != Walk::NoLinks && kernelWalk.load(std::memory_order_relaxed) != 0) {
        Descriptor opened = walkInKernel(dir, path.empty() ? "." : std::string(path), flags);
        if (opened.failure() != ENOSYS) {
            kernelWalk.store(1, std::memory_order_relaxed);
            return opened;
        }
        kernelWalk.store(0, std::memory_order_relaxed);
        if (walk == Walk::Kernel) return opened;
    } else if (walk == Walk::Kernel) {
        return failed(ENOSYS);
    }
    return walkWithoutLinks(dir, path, flags);
}

bool kernelWalkOffered() {
    if (kernelWalk.load(std::memory_order_relaxed) < 0) {
        const Descriptor probe = openBeneath(AT_FDCWD, ".", O_PATH, Walk::Kernel);
    }
    return kernelWalk.load(std::memory_order_relaxed) == 1;
}

std::string descriptorPath(int fd) {
    if (fd < 0) return {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string path(4096, '\0');
    const ssize_t length = readlink(link.c_str(), path.data(), path.size());
    if (length <= 0 || static_cast<size_t>(length) >= path.size()) return {};
    path.resize(static_cast<size_t>(length));
    // A removed file, or one the system names otherwise (a socket, another
    // mount namespace), has no path to tell.
    if (path.front() != '/' || path.ends_with(" (deleted)")) return {};
    return path;
}

std::string relativeBeneath(const std::string& path, const std::string& directory) {
    if (path == directory) return ".";
    if (directory == "/") return path.size() > 1 && path.front() == '/' ? path.substr(1) : "";
    if (path.size() > directory.size() && path.starts_with(directory) &&
        path[directory.size()] == '/') {
        return path.substr(directory.size() + 1);
    }
    return {};
}

}  // namespace beneath
