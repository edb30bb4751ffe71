/*
 * Turns one directory line into a record by splitting it at its first "=".
 */
#include "setup/inf/direntry.h"

#include "setup/inf/textroutines.h"

namespace setup {

std::optional<DirEntry> DirEntry::fromLine(std::string_view line) {
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    // Later "=" signs belong to the path: "3=a=b" gives the path "a=b".
    const std::string_view path = line.substr(equals + 1);
    if (!FitsField(path, kPathSize)) {
        return std::nullopt;
    }
    DirEntry entry;
    entry.number = ParseNumber(line);
    entry.path = std::string(path);
    return entry;
}

}  // namespace setup
