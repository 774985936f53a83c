// Opening files beneath a directory without ever leaving it: neither "..",
// an absolute path nor a symbolic link can take the open outside, however the
// names change while it runs. The file that was opened is the one to check
// and read, through its descriptor.
#pragma once

#include <string>
#include <string_view>

namespace beneath {

// How a path is walked.
enum class Walk {
    Best,  // the kernel's own walk (openat2 with RESOLVE_BENEATH) where it is offered, else NoLinks
    Kernel,   // the kernel's walk only: symbolic links are followed while they stay beneath
    NoLinks,  // one component at a time from the directory, no symbolic link followed
};

// A descriptor, closed at destruction; error is an errno value when fd is -1.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd, int error = 0) : fd(fd), error(error) {}
    ~Descriptor();
    Descriptor(Descriptor&& other) noexcept;
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd; }
    bool valid() const { return fd >= 0; }
    // Why it could not be opened (an errno value); 0 when it is open.
    int failure() const { return error; }

  private:
    int fd = -1;
    int error = 0;
};

// Opens a directory to open files beneath it ("" is the working directory).
Descriptor openDirectory(const std::string& path);

// Opens path beneath the directory dir with the open flags (O_CLOEXEC is
// added). The path is taken relative to dir even when it begins with "/".
// Failures: EXDEV when the path would leave the directory (by "..", or by a
// symbolic link that is absolute or climbs out), ELOOP when NoLinks meets a
// symbolic link, otherwise the open's own errno.
Descriptor openBeneath(int dir, std::string_view path, int flags, Walk walk = Walk::Best);

// Whether the kernel's walk is offered (known after the first call, which tries it).
bool kernelWalkOffered();

// The path of an open descriptor as the system names it (absolute, links
// resolved); "" when it cannot be told.
std::string descriptorPath(int fd);

// path made relative to directory when it lies beneath it ("." for the
// directory itself); "" otherwise. Both are absolute and without "." or "..".
std::string relativeBeneath(const std::string& path, const std::string& directory);

}  // namespace beneath
