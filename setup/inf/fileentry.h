#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace setup {

// One [Files] line: a file, the disk and source directory it comes from, and the
// directory and name it is installed as; `installedDir` is written back by the copy loop.
struct FileEntry {
    static constexpr std::size_t kDisplayNameSize = 30;
    static constexpr std::size_t kFileNameSize = 14;
    static constexpr std::size_t kInstalledDirSize = 80;

    std::string displayName;
    std::uint16_t diskNumber = 0;
    std::uint16_t srcDirNumber = 0;
    std::string srcFile;
    std::uint16_t dstDirNumber = 0;
    std::string dstFile;
    bool shared = false;
    std::string installedDir;
    std::size_t line = 0;  // where it stands in SETUP.INF, counted from 1

    // Parses a trimmed line "display name, disk - srcdir: srcfile, dstdir: dstfile, shared".
    // The display name is cut to 29 characters. Nullopt when a separator is missing or a
    // file name is empty or longer than 13 characters.
    static std::optional<FileEntry> fromLine(std::string_view line);
};

}  // namespace setup
