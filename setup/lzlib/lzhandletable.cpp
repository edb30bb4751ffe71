/*
 * Keeps descriptors in a fixed array in which slot i is handle kLzHandleBias + i and a negative
 * value marks a free slot. The lock guards the slots, and the range check runs before any slot is
 * indexed.
 */
#include "setup/lzlib/lzhandletable.h"

#include "setup/lzlib/lzexpand.h"

namespace lzlib {

std::optional<int> LzHandleTable::add(int fd) {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < kCapacity; ++i) {
        if (fds_[i] < 0) {
            fds_[i] = fd;
            return kLzHandleBias + i;
        }
    }
    return std::nullopt;
}

std::optional<int> LzHandleTable::find(int handle) const {
    if (!isCompressedHandle(handle)) {
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    const int fd = fds_[handle - kLzHandleBias];
    return fd < 0 ? std::nullopt : std::optional<int>(fd);
}

std::optional<int> LzHandleTable::remove(int handle) {
    if (!isCompressedHandle(handle)) {
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    // Reading and clearing happen under one lock, so of two racing removals only one gets the
    // descriptor to close.
    const int fd = fds_[handle - kLzHandleBias];
    fds_[handle - kLzHandleBias] = -1;
    return fd < 0 ? std::nullopt : std::optional<int>(fd);
}

bool LzHandleTable::isCompressedHandle(int handle) {
    return handle >= kLzHandleBias && handle < kLzHandleBias + kCapacity;
}

LzHandleTable& LzHandleTable::instance() {
    static LzHandleTable table;
    return table;
}

}  // namespace lzlib
