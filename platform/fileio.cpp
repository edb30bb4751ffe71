/*
 * Moves bytes between memory and file descriptors, and syncs folders. The three whole-transfer
 * functions each hand a lambda to one shared loop, which tells it how many bytes are done so that
 * it can work out the next position and the remaining size. Interrupted calls are repeated below
 * that loop, so the loop sees only progress, end of file or a real failure.
 */
#include "platform/fileio.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <string>

namespace platform {

namespace {

// Moves `size` bytes through `call(done)`, which transfers from byte `done` on;
// stops short at an end of file (a call that moves nothing) when `atEnd` is no
// error, as it is for reads.
template <typename Call>
Transfer whole(std::size_t size, int atEnd, Call call) {
    // A size of 0 makes no call and succeeds. With size 10 and calls moving 6 and then 4 bytes,
    // `call` gets 0, then 6. After a failure, `bytes` still counts what was moved before it.
    Transfer transfer;
    while (transfer.bytes < size) {
        const ssize_t n = call(transfer.bytes);
        if (n < 0) {
            transfer.error = errno;
            return transfer;
        }
        // Must end the loop: without progress it would repeat the same call forever.
        if (n == 0) {
            if (atEnd != 0) {
                transfer.error = errno = atEnd;
            }
            return transfer;
        }
        transfer.bytes += static_cast<std::size_t>(n);
    }
    return transfer;
}

ssize_t writeSome(int fd, const char* data, std::size_t size) {
    ssize_t n;
    do {
        n = ::write(fd, data, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

}  // namespace

ssize_t readSome(int fd, void* buffer, std::size_t size) {
    ssize_t n;
    do {
        n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

ssize_t preadSome(int fd, void* buffer, std::size_t size, off_t offset) {
    ssize_t n;
    do {
        n = ::pread(fd, buffer, size, offset);
    } while (n < 0 && errno == EINTR);
    return n;
}

Transfer readAll(int fd, void* buffer, std::size_t size) {
    char* const bytes = static_cast<char*>(buffer);
    return whole(size, 0,
                 [&](std::size_t done) { return readSome(fd, bytes + done, size - done); });
}

Transfer preadAll(int fd, void* buffer, std::size_t size, off_t offset) {
    char* const bytes = static_cast<char*>(buffer);
    return whole(size, 0, [&](std::size_t done) {
        // pread does not advance the file offset, so the position must move on by hand.
        return preadSome(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
    });
}

Transfer writeAll(int fd, std::string_view bytes) {
    return whole(bytes.size(), ENOSPC, [&](std::size_t done) {
        return writeSome(fd, bytes.data() + done, bytes.size() - done);
    });
}

bool syncFolderOf(std::string_view file) {
    // "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
    const std::size_t slash = file.rfind('/');
    const std::string folder = slash == std::string_view::npos ? std::string(".")
                               : slash == 0                    ? std::string("/")
                                                               : std::string(file.substr(0, slash));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace platform
