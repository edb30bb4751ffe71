/*
 * Turns one disk line into a record, split at its first "=".
 */
#include "setup/inf/diskentry.h"

#include "setup/inf/textroutines.h"

namespace setup {

std::optional<DiskEntry> DiskEntry::fromLine(std::string_view line) {
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    DiskEntry entry;
    entry.number = ParseNumber(line);
    // A long label is cut, not refused, because it is display text.
    entry.description = std::string(CutToField(line.substr(equals + 1), kDescriptionSize));
    return entry;
}

}  // namespace setup
