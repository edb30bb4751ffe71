#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace setup {

struct Manifest;

// Where an installation may have put things besides its destination.
struct InstallPlaces {
    std::filesystem::path home;
    std::filesystem::path dataHome;         // $XDG_DATA_HOME
    std::filesystem::path configHome;       // $XDG_CONFIG_HOME
    std::filesystem::path systemDirectory;  // the shared libraries
    std::filesystem::path settingsDirectory;
    static InstallPlaces ForUser();
};

// Removes what the manifest in `destination` records: each file only while it
// is as it was installed (size and SHA-256), each directory only when empty;
// what is kept is said through `say`. The meter's log (Kronodex.DAT in its state
// folder, or one an earlier meter left in the destination) and settings
// (Kronodex.ini) stay unless `purge`. A manifest that
// names anything outside the destination and the places setup writes (menu
// entries, autostart, the system directory, the directories above them inside
// the home), or reaches through a symbolic link, is refused whole: nothing is
// removed. Returns 0 when everything recorded went, else 1.
int UninstallFrom(const std::filesystem::path& destination, bool purge, const InstallPlaces& places,
                  const std::function<void(const std::string&)>& say);

// The first path of the shared files' record that no installation can have
// written there (the rules the uninstall checks it by); nullopt when none.
std::optional<std::filesystem::path> RefusedSharedPath(const Manifest& shared,
                                                       const InstallPlaces& places);

// Removes what the shared files' record names when no installation uses them
// any more (a run that bound the version library and ended, or was killed,
// before it installed anything). Returns 0 when nothing is left to remove.
int RemoveUnusedSharedFiles(const InstallPlaces& places,
                            const std::function<void(const std::string&)>& say);

}  // namespace setup
