#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "setup/inf/setupinf.h"
#include "setup/manifest/manifest.h"
#include "setup/menuserver/desktopentries.h"

namespace setup {

// Collects what one run of setup creates, for the manifest of its destination.
// Existence is noted before anything is written (the system directory's
// libraries at the start, the destination tree and the menu entries once the
// destination is chosen), so only what this run made is recorded as made.
class InstallRecord {
public:
    InstallRecord(DesktopMenu menu, std::filesystem::path systemDirectory)
        : menu_(std::move(menu)), systemDirectory_(std::move(systemDirectory)) {}

    // Before the version library is bound (which may write the system directory).
    void noteSystemDirectory();
    // Before the destination tree is made.
    void noteDestination(const SetupInf& inf, const std::string& destDir);
    // A file this run wrote beyond those (the autostart entry).
    void addFile(const std::filesystem::path& file);

    // Writes the manifest into the destination: every installed file, the menu
    // entries and libraries this run created, the directories it created, with
    // what an earlier manifest there recorded.
    bool write(const SetupInf& inf, std::string& why);

private:
    std::vector<std::filesystem::path> menuFiles(const SetupInf& inf) const;

    DesktopMenu menu_;
    std::filesystem::path systemDirectory_;
    std::filesystem::path destination_;
    ExistenceSnapshot snapshot_;
    std::vector<std::filesystem::path> extraFiles_;
};

}  // namespace setup
