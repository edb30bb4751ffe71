#pragma once

#include "platform/freespace.h"

namespace platform {

// statvfs (f_bavail × f_frsize, 64-bit) and the mount point from
// /proc/self/mountinfo (the device's deepest mount above the path).
class StatvfsFreeSpace final : public FreeSpaceSource {
public:
    FreeSpace freeSpace(const std::filesystem::path& path) override;
};

}  // namespace platform
