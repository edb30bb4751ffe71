#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace setup {

// One [Disks] line: a disk's number and the label the disk prompt shows.
struct DiskEntry {
    static constexpr std::size_t kDescriptionSize = 50;

    std::uint16_t number = 0;
    std::string description;

    // Parses a trimmed "number=label" line. The label is everything behind the first
    // "=", cut to 49 characters. Nullopt when the line has no "=".
    static std::optional<DiskEntry> fromLine(std::string_view line);
};

}  // namespace setup
