#pragma once

#include <string>
#include <string_view>

namespace setup {

// A directory held open, so that what is made below it is made in it even when
// a folder on the way is swapped for a link after it was opened.
class DirectoryHandle {
public:
    DirectoryHandle() = default;
    explicit DirectoryHandle(int fd) : fd_(fd) {}
    ~DirectoryHandle();
    DirectoryHandle(DirectoryHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;

    // Opens the directory `path` (following links to it); an invalid handle on failure.
    static DirectoryHandle Open(const std::string& path);

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // A path that names this very directory (/proc/self/fd/N), for code that
    // takes paths; "" when the process has no /proc.
    std::string pinnedPath() const;

private:
    int fd_ = -1;
};

enum class Beneath {
    Anywhere,  // links are followed while they stay below the directory
    NoLinks,   // no link at all on the way
};

// Opens the directory `relative` ("." or a path without ".." parts) below `root`
// by the kernel's own resolution (openat2 with RESOLVE_BENEATH; on a kernel
// without it, one openat with O_NOFOLLOW per part, which refuses every link).
// An invalid handle with errno set on failure: ELOOP or EXDEV when a link or
// a ".." would lead out.
DirectoryHandle OpenBeneath(const DirectoryHandle& root, std::string_view relative, Beneath rule);

// Opens the regular file `relative` below `root` under `rule` for reading (never
// blocking on a FIFO or a device); the descriptor, or -1 with errno set (EINVAL
// when it is not a regular file, ELOOP or EXDEV when a link led out).
int OpenFileBeneath(const DirectoryHandle& root, std::string_view relative, Beneath rule);

// A path that names the open file `fd` itself (/proc/self/fd/N), for code that
// takes paths: opening it reaches that very file, whatever its name now leads
// to. "" when the process has no /proc.
std::string PinnedFilePath(int fd);

// Makes the directory `relative` below `root`, one level: its parent must exist
// and is reached without any link. True when it exists (as a directory) now.
bool MakeDirectoryBeneath(const DirectoryHandle& root, std::string_view relative);

// Opens the directory `path` when it is one, without following a link at its
// end; an invalid handle with errno set otherwise.
DirectoryHandle OpenDirectoryNoLink(const std::string& path);

// Whether an open below a directory failed because a link or ".." led out.
bool LedOutside(int error);

}  // namespace setup
