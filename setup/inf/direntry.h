#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace setup {

// One [SrcDirs] or [DstDirs] line: a directory's number and its relative path.
struct DirEntry {
    static constexpr std::size_t kPathSize = 80;

    std::uint16_t number = 0;
    std::string path;
    std::size_t line = 0;  // where it stands in SETUP.INF, counted from 1

    // Parses a trimmed "number=path" line; the path is everything behind the first
    // "=". Nullopt when the line has no "=" or the path is longer than 79 characters
    // (a cut path would name another directory).
    static std::optional<DirEntry> fromLine(std::string_view line);
};

}  // namespace setup
