#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace setup {

// The XDG autostart entry of `program`: <configHome>/autostart/kronodex-<id>.desktop.
std::filesystem::path AutostartEntryPath(const std::filesystem::path& configHome,
                                         const std::filesystem::path& program);

// Writes the autostart entry that starts `program` in its own directory when the
// user's desktop session starts.
bool WriteAutostartEntry(const std::filesystem::path& configHome,
                         const std::filesystem::path& program, std::string_view name,
                         std::string& why);

}  // namespace setup
