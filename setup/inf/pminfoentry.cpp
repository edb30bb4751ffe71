/*
 * Parses one menu item line at its first comma, then looks in the rest for an optional number.
 */
#include "setup/inf/pminfoentry.h"

#include "setup/inf/textroutines.h"

namespace setup {

std::optional<PmInfoEntry> PmInfoEntry::fromLine(std::string_view line) {
    const auto comma = line.find(',');
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view fileName = line.substr(0, comma);
    const std::string_view itemText = TrimBlanks(line.substr(comma + 1));
    if (!FitsField(fileName, kFileNameSize) || !FitsField(itemText, kItemTextSize)) {
        return std::nullopt;
    }
    PmInfoEntry entry;
    entry.fileName = std::string(fileName);
    entry.itemText = std::string(itemText);
    // "app.exe, Editor, 3" gives the item text "Editor, 3" and the number 3: the text keeps its
    // number. Without a second comma the number stays 0.
    const auto numberComma = itemText.find(',');
    if (numberComma != std::string_view::npos) {
        entry.itemNumber = ParseNumber(TrimBlanks(itemText.substr(numberComma + 1)));
    }
    return entry;
}

}  // namespace setup
