/*
 * Climbs from a path to the closest directory that exists, making it absolute first so that a
 * relative path climbs through the working directory too.
 */
#include "platform/freespace.h"

namespace platform {

std::filesystem::path nearestExistingDirectory(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path candidate = std::filesystem::absolute(path, error).lexically_normal();
    while (!candidate.empty()) {
        if (std::filesystem::is_directory(candidate, error)) {
            return candidate;
        }
        // The root is its own parent, so the loop would never end without this stop.
        if (candidate == candidate.root_path()) {
            break;
        }
        candidate = candidate.parent_path();
    }
    return {};
}

}  // namespace platform
