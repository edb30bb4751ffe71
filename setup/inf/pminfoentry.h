#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace setup {

// One [PM Info] line: the installed file an item starts and the item's text, whose
// optional third field is the item number.
struct PmInfoEntry {
    static constexpr std::size_t kFileNameSize = 14;
    static constexpr std::size_t kItemTextSize = 50;

    std::string fileName;
    std::string itemText;
    std::uint16_t itemNumber = 0;

    // Parses a trimmed line "file name, item text[, item number]". Nullopt when the
    // comma is missing, the file name is longer than 13 characters, or the item
    // text (handed whole to the item command) is longer than 49.
    static std::optional<PmInfoEntry> fromLine(std::string_view line);
};

}  // namespace setup
