#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

// The user's desktop menu as XDG files:
//   <data>/desktop-directories/kronodex-<group>.directory   the group
//   <data>/applications/kronodex-<group>-<item>.desktop     each item
//   <data>/icons/hicolor/<N>x<N>/apps/<item id>.png          an item's icon
//   <config>/menus/applications-merged/kronodex-<group>.menu places them
// Every file is written whole to a temporary file and renamed over the old one.
// A group is known by its group file (by its name when it has none), an item by
// its group and its program's file name, so installing again replaces the
// entries instead of adding more.
class DesktopMenu {
public:
    DesktopMenu(std::filesystem::path dataHome, std::filesystem::path configHome);

    // $XDG_DATA_HOME and $XDG_CONFIG_HOME (when absolute), else ~/.local/share, ~/.config.
    static DesktopMenu ForUser();

    // Creates or opens the group; later items go into it. False with `why` when
    // a file cannot be written.
    bool createGroup(std::string_view name, std::string_view file, std::string& why);

    // Adds (or replaces) the item that starts `program` (an absolute path) in the
    // current group, named `fields[0]`; further fields are accepted and not used.
    // The program's directory becomes the entry's working directory; a PNG beside
    // the program with its name (kronodex.png for kronodex) becomes its icon.
    bool addItem(std::string_view program, const std::vector<std::string>& fields,
                 std::string& why);

    // The files createGroup and addItem write for this group and these programs
    // (whether or not they exist): the group's entry and menu file, then each
    // item's entry and icon (of each icon size).
    std::vector<std::filesystem::path> entryFiles(
        std::string_view groupName, std::string_view groupFile,
        const std::vector<std::filesystem::path>& programs) const;

    // Writes the menu file `menuFile` (a group's, as entryFiles names it) again
    // with the item entries of its group that exist now: an installation removed
    // takes its <Filename> lines with it. False with `why` when it cannot be written.
    bool rewriteMenuFile(const std::filesystem::path& menuFile, std::string& why);

    const std::filesystem::path& dataHome() const { return dataHome_; }
    const std::filesystem::path& configHome() const { return configHome_; }

private:
    static std::string groupIdOf(std::string_view name, std::string_view file);
    static std::string itemIdOf(const std::string& groupId, const std::filesystem::path& program);
    bool writeMenuFile(std::string& why);

    std::filesystem::path dataHome_;
    std::filesystem::path configHome_;
    std::string groupId_;  // "" until a group is created
};

// Makes `directory` and the folders above it that are missing, each synced into
// its parent before the next is made, so that what a power loss keeps of them is
// a chain from an existing folder down.
void MakeDirectoriesDurably(const std::filesystem::path& directory, std::error_code& error);

// Writes `bytes` to `path` through a temporary file in its directory (made
// exclusively) that is synced and renamed over it, then syncs the directory;
// creates missing directories.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string& why);

}  // namespace setup
