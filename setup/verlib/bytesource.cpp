#include "setup/verlib/bytesource.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace verlib {

ByteSource ByteSource::fromFile(int fd) {
    ByteSource source;
    struct stat st {};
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
    if (offset > size_ || length > size_ - offset) {
        return false;
    }
    if (fd_ < 0) {
        if (length > 0) {
            std::memcpy(buffer, memory_.data() + offset, length);
        }
        return true;
    }
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got =
            ::pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace verlib
