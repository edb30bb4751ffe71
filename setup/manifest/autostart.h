#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace setup {

// Writes the XDG autostart entry that starts `program` in its own directory
// when the user's desktop session starts: <configHome>/autostart/kronodex-<id>.desktop.
// Sets `written` to the file's path.
bool WriteAutostartEntry(const std::filesystem::path& configHome,
                         const std::filesystem::path& program, std::string_view name,
                         std::filesystem::path& written, std::string& why);

}  // namespace setup
