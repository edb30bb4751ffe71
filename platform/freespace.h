#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

// The free space of the file system that holds a directory, and where that
// file system is mounted (what a drive letter names elsewhere).
struct FreeSpace {
    bool known = false;                // false: no usable answer for the path
    std::uint64_t availableBytes = 0;  // for an unprivileged user, 64-bit
    std::filesystem::path mountPoint;
};

class FreeSpaceSource {
public:
    virtual ~FreeSpaceSource() = default;
    // For `path`, or when it does not exist yet, its nearest existing parent.
    virtual FreeSpace freeSpace(const std::filesystem::path& path) = 0;
};

// The nearest existing directory at or above `path` ("" when none).
std::filesystem::path nearestExistingDirectory(const std::filesystem::path& path);

}  // namespace platform
