#pragma once

#include <vector>

#include "platform/freespace.h"

namespace platform {

// Free space for tests: one answer for every path, and the paths asked about.
class SimulatedFreeSpace final : public FreeSpaceSource {
public:
    FreeSpace answer{true, std::uint64_t(1) << 40, "/"};
    std::vector<std::filesystem::path> asked;

    FreeSpace freeSpace(const std::filesystem::path& path) override {
        asked.push_back(path);
        return answer;
    }
};

}  // namespace platform
