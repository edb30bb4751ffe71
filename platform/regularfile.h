#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace platform {

// Opens `path` with `flags` (O_CLOEXEC is added) only when it names a regular file.
// The open never blocks: a FIFO without a writer, or one without a reader for
// writing, would otherwise hang the caller in open(2), and a device could wait for
// its carrier. Returns the descriptor (blocking mode restored), or -1 with errno
// set; errno is EINVAL for a FIFO, device or socket and EISDIR for a directory.
// Header-only, so the libraries that carry no platform code can use it.
inline int openRegularFile(const char* path, int flags, mode_t mode = 0666) {
    const int fd = ::open(path, flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = error;
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) {
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    }
    return fd;
}

}  // namespace platform
