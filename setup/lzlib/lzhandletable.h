#pragma once

#include <array>
#include <mutex>
#include <optional>

namespace lzlib {

// The compressed sources open at one time (at most 16, as LZExpand.DLL allows),
// each known by a handle at or above kLzHandleBias.
class LzHandleTable {
public:
    static constexpr int kCapacity = 16;

    // Stores `fd` and returns its handle; nullopt when the table is full.
    std::optional<int> add(int fd);
    // The descriptor behind `handle`, or nullopt when it names no open entry.
    std::optional<int> find(int handle) const;
    // Frees the entry and returns its descriptor (to be closed by the caller).
    std::optional<int> remove(int handle);

    static bool isCompressedHandle(int handle);
    static LzHandleTable& instance();

private:
    mutable std::mutex mutex_;
    std::array<int, kCapacity> fds_{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

}  // namespace lzlib
