#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "setup/inf/setupinf.h"
#include "setup/install/beneath.h"
#include "setup/install/installjournal.h"
#include "setup/manifest/manifest.h"
#include "setup/menuserver/desktopentries.h"

namespace setup {

// Collects what one run of setup creates, for the manifest of its destination
// and the manifest of the files installations share (the system directory's
// libraries and files, the menu group's entries), which counts the
// installations that use them. Existence is noted before anything is written
// (the system directory's libraries at the start, the destination tree and the
// menu entries once the destination is chosen), so only what this run made is
// recorded as made. From the moment the destination exists, each file is named
// in the manifest (synced) before it is written; the manifest stays marked
// incomplete until `write` ends a finished installation.
class InstallRecord final : public InstallJournal {
public:
    InstallRecord(DesktopMenu menu, std::filesystem::path systemDirectory);

    // Before the version library is bound (which may write the system directory).
    void noteSystemDirectory();
    // Before the version library's binding writes the libraries of the disk into
    // `target`: they are named in the shared files' record (synced) first, with
    // the folders made for them. False with `why` when they cannot be.
    bool willInstallLibraries(const std::filesystem::path& target, std::string& why);
    // Before the destination tree is made; `destDir` with the links on the way
    // resolved.
    void noteDestination(const SetupInf& inf, const std::string& destDir);

    bool destinationMade(const SetupSession& session, std::string& why) override;
    bool willWrite(const std::string& path, std::string& why) override;
    void written(const std::string& path, int fd) override;
    void willPlace(const std::string& path, int fd) override;

    // Whether an installation was recorded (its manifest started).
    bool installationRecorded() const { return journal_.started() || !own_.entries.empty(); }

    // Writes the manifests of the finished installation: every installed file,
    // the menu entries and libraries this run created, the directories it
    // created, with what an earlier manifest there recorded.
    bool write(const SetupInf& inf, std::string& why);

private:
    struct MenuFiles {
        std::vector<std::filesystem::path> group;  // shared by every installation
        std::vector<std::filesystem::path> items;  // this installation's own
    };
    MenuFiles menuFiles(const SetupInf& inf, const std::filesystem::path& destination) const;
    bool isShared(const std::filesystem::path& path) const;
    // A path the copy phases give, in the form the manifest records.
    std::filesystem::path recordedPath(const std::string& given) const;
    bool ownDirectory(const std::filesystem::path& directory) const;
    bool writeShared(std::string& why);
    bool writeOwn(std::string& why);
    // False with `why` for a shared record that names what no installation wrote.
    bool acceptShared(const Manifest& shared, std::string& why) const;
    void noteEverythingPlanned(const SetupInf& inf);
    // Opens the system directory, making it (named first as unfinished) when it
    // is missing.
    bool openSystemFolder(std::string& why);
    // The entry for `path`, read through the open folder it lies in (or `fd`).
    std::optional<ManifestEntry> describe(const std::filesystem::path& path, int fd = -1) const;
    // Turns each pending entry of `manifest` into the file now there when this run made it.
    void settle(Manifest& manifest) const;

    DesktopMenu menu_;
    std::shared_ptr<DirectoryHandle> destinationFolder_;
    DirectoryHandle systemFolder_;
    std::filesystem::path systemDirectory_;
    std::filesystem::path destination_;
    ExistenceSnapshot snapshot_;
    std::set<std::filesystem::path> fileTargets_;  // the files among the snapshot's paths
    std::vector<std::filesystem::path> groupFiles_;
    Manifest own_;
    Manifest shared_;
    ManifestJournal journal_;
    // Copies described before they were put in place, with the file each was read
    // from (device, inode, size, modification time): used only for that file unchanged.
    struct Described {
        ManifestEntry entry;
        std::array<long long, 5> file{};
    };
    std::map<std::filesystem::path, Described> described_;
};

}  // namespace setup
