/*
 * Gives one bounds-checked read over a file descriptor or a memory span, told apart by whether fd_
 * is negative.
 */
#include "setup/verlib/bytesource.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "platform/fileio.h"

namespace verlib {

ByteSource ByteSource::fromFile(int fd) {
    ByteSource source;
    struct stat st {};
    // Anything but a regular file leaves the source empty, with size 0, so reads of one byte or
    // more fail.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        source.fd_ = fd;
        source.size_ = static_cast<std::uint64_t>(st.st_size);
    }
    return source;
}

ByteSource ByteSource::fromMemory(std::span<const std::uint8_t> bytes) {
    ByteSource source;
    source.memory_ = bytes;
    source.size_ = bytes.size();
    return source;
}

bool ByteSource::read(std::uint64_t offset, void* buffer, std::size_t length) const {
    // Subtracting avoids the overflow that offset + length could cause: with size 100 and offset
    // 90, a length of 20 exceeds the remaining 10.
    if (offset > size_ || length > size_ - offset) {
        return false;
    }
    if (fd_ < 0) {
        // An empty span may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (length > 0) {
            std::memcpy(buffer, memory_.data() + offset, length);
        }
        return true;
    }
    // Short when a read fails or the file has shrunk since it was measured.
    return platform::preadAll(fd_, buffer, length, static_cast<off_t>(offset)).bytes == length;
}

}  // namespace verlib
