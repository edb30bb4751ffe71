/*
 * Resolves paths relative to a directory descriptor instead of by full path name, so the result
 * stays below that directory. Directory and file opens both go through openBeneath, which asks the
 * kernel to enforce the rule and falls back to walking the parts itself. Failures are reported
 * through errno, which LedOutside then interprets, so errno must reach the caller unchanged.
 * MakeDirectoryBeneath builds on the same opens for both the parent and the final check.
 */
#include "setup/install/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace setup {

namespace {

// openat2(2), through syscall(2): the C library does not wrap it.
int openat2Call(int dirfd, const char* path, int flags, unsigned long long resolve) {
    open_how how{};
    how.flags = static_cast<unsigned long long>(flags);
    how.resolve = resolve;
    return static_cast<int>(::syscall(SYS_openat2, dirfd, path, &how, sizeof how));
}

// One openat per part, none of them following a link.
int walk(int rootFd, std::string_view relative, int flags) {
    // Reopening "." gives the walk a descriptor of its own, so the loop can close each folder it
    // leaves without closing the caller's rootFd.
    int fd = ::openat(rootFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::filesystem::path path{std::string(relative)};
    for (auto part = path.begin(); fd >= 0 && part != path.end(); ++part) {
        if (part->empty() || *part == ".") {
            continue;
        }
        // Refused even where it would stay inside, as in "a/../b"; EXDEV is also what openat2
        // reports for an escape, so LedOutside covers both routes.
        if (*part == "..") {
            ::close(fd);
            errno = EXDEV;
            return -1;
        }
        const bool last = std::next(part) == path.end();
        const int next = ::openat(fd, part->c_str(),
                                  (last ? flags : O_RDONLY | O_DIRECTORY) | O_NOFOLLOW | O_CLOEXEC);
        // close may overwrite errno, and the caller needs the reason openat failed.
        const int error = errno;
        ::close(fd);
        errno = error;
        fd = next;
    }
    return fd;
}

int openBeneath(int rootFd, std::string_view relative, int flags, Beneath rule) {
    const std::string path = relative.empty() ? "." : std::string(relative);
    const unsigned long long resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS |
                                       (rule == Beneath::NoLinks ? RESOLVE_NO_SYMLINKS : 0);
    const int fd = openat2Call(rootFd, path.c_str(), flags | O_CLOEXEC, resolve);
    // Any other error is the kernel's verdict on the path and is final; only an unavailable call
    // leads to the walk.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) {
        return fd;  // EPERM: a seccomp filter that knows no openat2
    }
    return walk(rootFd, path, flags);
}

}  // namespace

DirectoryHandle::~DirectoryHandle() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
    // Without this test a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

DirectoryHandle DirectoryHandle::Open(const std::string& path) {
    return DirectoryHandle(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

std::string DirectoryHandle::pinnedPath() const {
    const std::string path = "/proc/self/fd/" + std::to_string(fd_);
    struct stat pinned {
    }, own{};
    // stat follows the /proc link while fstat asks the descriptor; equal inode and device show
    // that both reach the same object.
    if (fd_ < 0 || ::stat(path.c_str(), &pinned) != 0 || ::fstat(fd_, &own) != 0 ||
        pinned.st_ino != own.st_ino || pinned.st_dev != own.st_dev) {
        return "";
    }
    return path;
}

DirectoryHandle OpenBeneath(const DirectoryHandle& root, std::string_view relative, Beneath rule) {
    if (!root.valid()) {
        errno = EBADF;
        return DirectoryHandle();
    }
    return DirectoryHandle(openBeneath(root.fd(), relative, O_RDONLY | O_DIRECTORY, rule));
}

int OpenFileBeneath(const DirectoryHandle& root, std::string_view relative, Beneath rule) {
    if (!root.valid()) {
        errno = EBADF;
        return -1;
    }
    // O_NONBLOCK keeps the open from waiting for a FIFO's writer; it is cleared once the file
    // proves regular.
    const int fd = openBeneath(root.fd(), relative, O_RDONLY | O_NONBLOCK | O_NOCTTY, rule);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::string PinnedFilePath(int fd) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    struct stat pinned {
    }, own{};
    if (fd < 0 || ::stat(path.c_str(), &pinned) != 0 || ::fstat(fd, &own) != 0 ||
        pinned.st_ino != own.st_ino || pinned.st_dev != own.st_dev) {
        return "";
    }
    return path;
}

DirectoryHandle OpenDirectoryNoLink(const std::string& path) {
    return DirectoryHandle(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool MakeDirectoryBeneath(const DirectoryHandle& root, std::string_view relative) {
    std::filesystem::path path = std::filesystem::path(std::string(relative)).lexically_normal();
    if (!path.empty() && !path.has_filename()) {
        path = path.parent_path();  // "sub/" is "sub"
    }
    if (path.empty() || path == ".") {
        return OpenBeneath(root, ".", Beneath::NoLinks).valid();
    }
    // For "sub" the parent path is empty, which openBeneath turns into ".", the root itself.
    const DirectoryHandle parent = OpenBeneath(root, path.parent_path().string(), Beneath::NoLinks);
    if (!parent.valid()) {
        return false;
    }
    if (::mkdirat(parent.fd(), path.filename().c_str(), 0755) == 0) {
        ::fsync(parent.fd());  // the new name survives a power loss
    } else if (errno != EEXIST) {
        return false;
    }
    // EEXIST may also mean a file or a link, so only a successful directory open counts.
    return OpenBeneath(parent, path.filename().string(), Beneath::NoLinks).valid();
}

bool LedOutside(int error) {
    return error == ELOOP || error == EXDEV;
}

}  // namespace setup
