#include "setup/manifest/uninstall.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include "platform/directories.h"
#include "setup/manifest/folders.h"
#include "setup/manifest/manifest.h"
#include "setup/manifest/unfinished.h"
#include "setup/menuserver/desktopentries.h"

namespace setup {

namespace fs = std::filesystem;

namespace {

fs::path xdgDirectory(const char* variable, const fs::path& home, const char* fallback) {
    const char* value = std::getenv(variable);
    // A relative or empty value counts as unset, so the result does not depend on the current
    // directory.
    return value && value[0] == '/' ? fs::path(value) : home / fallback;
}

bool inside(const fs::path& path, const fs::path& root) {
    // Strictly below: neither the root itself nor outside it.
    const fs::path relative = path.lexically_relative(root);
    // Below /a/b, the path /a/b/c gives "c" and passes; /a/b itself gives "." and /a/x gives
    // "../x", and both fail.
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The places, each with whether a file there must have one of our names.
struct Root {
    fs::path path;
    // Set for the folders that other programs' menu entries and icons share.
    bool ourNamesOnly;
};

// For the shared manifest the system directory is passed as the destination too, so that record
// cannot name files inside an installation.
std::vector<Root> rootsOf(const fs::path& destination, const InstallPlaces& places) {
    return {{destination, false},
            {places.systemDirectory, false},
            {places.dataHome / "applications", true},
            {places.dataHome / "desktop-directories", true},
            {places.dataHome / "icons/hicolor", true},
            {places.configHome / "menus/applications-merged", true},
            {places.configHome / "autostart", true}};
}

// Whether the manifest may name `entry`.
bool allowed(const ManifestEntry& entry, const fs::path& destination, const InstallPlaces& places) {
    const fs::path& path = entry.path;
    // Needing a file name rules out the root directory and a path that ends in a slash.
    if (!path.is_absolute() || path != path.lexically_normal() || !path.has_filename()) {
        return false;
    }
    for (const fs::path& part : path) {
        if (part == "..") {
            return false;
        }
    }
    // With the home /home/u and the place /home/u/.local/share/applications, a directory line for
    // /home/u/.local passes, while /home/u and /home do not.
    for (const Root& root : rootsOf(destination, places)) {
        // Directories are removed only when empty: any inside a place, and those
        // above one up to (not including) the home, which the install made for it.
        if (entry.directory() && (path == root.path || inside(path, root.path) ||
                                  (inside(root.path, path) && inside(path, places.home)))) {
            return true;
        }
        if (inside(path, root.path) &&
            (!root.ourNamesOnly || startsWith(path.filename().string(), "kronodex-"))) {
            return true;
        }
    }
    return false;
}

// No symbolic link on the way: the real path of the parent is the path written.
bool reachedDirectly(const fs::path& path) {
    std::error_code error;
    const fs::path parent = path.parent_path();
    // Without a parent nothing stands at the path, and the removal steps later skip it.
    if (!fs::exists(parent, error)) {
        return true;
    }
    return fs::canonical(parent, error) == parent && !fs::is_symlink(path, error);
}

// The first line of `manifest` an installation into `root` cannot have written.
const ManifestEntry* refusedLine(const Manifest& manifest, const fs::path& root,
                                 const InstallPlaces& places, bool usersAllowed) {
    for (const ManifestEntry& entry : manifest.entries) {
        if (entry.kind == ManifestEntry::User
                ? !usersAllowed
                : !allowed(entry, root, places) || !reachedDirectly(entry.path)) {
            return &entry;
        }
    }
    return nullptr;
}

// One uninstall: what it reads, then removes, in an order that a run killed at
// any point can be run again and finish.
class Uninstall {
public:
    Uninstall(fs::path destination, InstallPlaces places,
              const std::function<void(const std::string&)>& say)
        : destination_(std::move(destination)),
          places_(std::move(places)),
          say_(say),
          folders_({destination_, places_.home, places_.dataHome, places_.configHome,
                    places_.systemDirectory, destination_.parent_path()}) {}

    // Reads and checks the destination's manifest; false (said) when refused.
    bool readOwn(const Manifest& manifest) {
        if (const ManifestEntry* refused = refusedLine(manifest, destination_, places_, false)) {
            say_("the manifest names " + refused->path.string() +
                 ", which Setup did not install; nothing was removed");
            return false;
        }
        own_ = manifest;
        return true;
    }

    // Reads the shared files' record; they go with the last installation using them.
    void readShared() {
        std::error_code error;
        if (destination_ == places_.systemDirectory ||
            !fs::exists(fs::symlink_status(places_.systemDirectory / kManifestName, error))) {
            return;
        }
        std::string why;
        shared_ = ReadManifest(places_.systemDirectory, why);
        if (shared_) {
            if (const ManifestEntry* refused =
                    refusedLine(*shared_, places_.systemDirectory, places_, true)) {
                why = "it names " + refused->path.string();
                shared_.reset();
            }
        }
        if (!shared_) {
            say_("kept the shared files of " + places_.systemDirectory.string() + ": " + why);
            status_ = 1;
            return;
        }
        shared_->drop(destination_, ManifestEntry::User);
        // An installation removed by other means no longer counts.
        std::erase_if(shared_->entries, [](const ManifestEntry& entry) {
            return entry.kind == ManifestEntry::User && !fs::exists(entry.path / kManifestName);
        });
        lastUser_ =
            std::none_of(shared_->entries.begin(), shared_->entries.end(),
                         [](const ManifestEntry& e) { return e.kind == ManifestEntry::User; });
    }

    int run(bool purge) {
        if (own_.incomplete) {
            say_("the installation in " + destination_.string() +
                 " was incomplete; removing what it made so far");
        }
        entries_ = own_.entries;
        if (lastUser_) {
            entries_.insert(entries_.end(), shared_->entries.begin(), shared_->entries.end());
        }
        removeFiles();
        if (purge) {
            removeMetersFiles();
        }
        removeDirectories(false);
        if (unreached_.empty()) {
            finish();
        } else {
            keepWhatWasNotReached();
        }
        return status_;
    }

private:
    // A folder that holds a manifest (or lies above one) goes only after it.
    bool holdsRecord(const fs::path& directory) const {
        const auto above = [&](const fs::path& folder) {
            return directory == folder || strictlyBelow(folder, directory);
        };
        return above(destination_) || (lastUser_ && above(places_.systemDirectory));
    }
    static bool strictlyBelow(const fs::path& path, const fs::path& root) {
        return inside(path, root);
    }

    void removeFiles() {
        std::set<fs::path> interrupted = {destination_, places_.systemDirectory};
        for (const ManifestEntry& entry : entries_) {
            std::string why;
            Removal removal = Removal::Gone;
            if (entry.kind == ManifestEntry::Pending) {
                interrupted.insert(entry.path.parent_path());
                if (entry.existedBefore) {
                    continue;  // it may still be the file that stood there before
                }
                removal = RemovePendingFile(folders_, entry, why);
            } else if (entry.kind == ManifestEntry::File) {
                removal = RemoveRecordedFile(folders_, entry, why);
            }
            if (removal == Removal::Kept || removal == Removal::Failed) {
                say_((removal == Removal::Kept ? "kept " : "cannot remove ") + entry.path.string() +
                     ": " + why);
                status_ = 1;
            }
            if (removal == Removal::Failed) {
                unreached_.push_back(entry);  // still recorded, for a run that can reach it
            }
            if (removal == Removal::Removed) {
                touched_.insert(entry.path.parent_path());
            }
        }
        // Copies the version library or the menu server had not yet renamed into
        // place, and manifests a killed rewrite left half made.
        std::map<fs::path, std::set<std::string>> written;
        for (const ManifestEntry& entry : entries_) {
            if (entry.kind == ManifestEntry::File || entry.kind == ManifestEntry::Pending) {
                written[entry.path.parent_path()].insert(entry.path.filename().string());
            }
        }
        for (const fs::path& folder : interrupted) {
            written[folder];
        }
        for (const auto& [folder, files] : written) {
            RemoveOwnTemporaries(folders_, folder, files, interrupted.contains(folder));
            touched_.insert(folder);
        }
    }

    void removeMetersFiles() {
        std::error_code error;
        for (const fs::path& file : {destination_ / "Kronodex.DAT", platform::sessionLogPath(),
                                     places_.settingsDirectory / "Kronodex.ini"}) {
            fs::remove(file, error);
        }
        fs::remove(places_.settingsDirectory, error);  // only when it is left empty
        fs::remove(platform::stateDirectory(), error);
    }

    // Directories deepest first, each only when nothing is left in it: first
    // those that hold no manifest, at the end (`last`) the others.
    void removeDirectories(bool last) {
        std::vector<fs::path> directories;
        for (const ManifestEntry& entry : entries_) {
            if (entry.directory() && holdsRecord(entry.path) == last) {
                directories.push_back(entry.path);
            }
        }
        std::sort(directories.begin(), directories.end(),
                  [](const fs::path& a, const fs::path& b) { return a.string() > b.string(); });
        for (const fs::path& directory : directories) {
            std::string why;
            const Removal removal = RemoveRecordedDirectory(folders_, directory, why);
            if (removal == Removal::Removed) {
                touched_.insert(directory.parent_path());
            }
            if (removal == Removal::Kept &&
                (directory == destination_ || inside(directory, destination_))) {
                say_("kept " + directory.string() + ": " + why);
            } else if (removal == Removal::Failed) {
                say_("cannot remove " + directory.string() + ": " + why);
                status_ = 1;
            }
        }
    }

    // The manifests go last, then the folders that held them: those folders are
    // named in a record of their own first, so a kill in between is finished by
    // the next run.
    void finish() {
        syncTouchedFolders();
        std::vector<fs::path> last;
        for (const ManifestEntry& entry : entries_) {
            if (entry.directory() && holdsRecord(entry.path)) {
                last.push_back(entry.path);
            }
        }
        std::string why;
        if (!last.empty() && !UnfinishedFolders::Note(last, why)) {
            say_("cannot note the folders still to remove: " + why);
        }
        std::error_code error;
        if (shared_ && !lastUser_) {
            rewriteMenuFiles();
            // Folders an interrupted installation meant to make and never made.
            std::erase_if(shared_->entries, [](const ManifestEntry& entry) {
                std::error_code e;
                return entry.directory() && !fs::exists(fs::symlink_status(entry.path, e));
            });
        }
        if (shared_ && lastUser_) {
            const DirectoryHandle system = folders_.open(places_.systemDirectory);
            ::unlinkat(system.fd(), kManifestName, 0);
            touched_.insert(places_.systemDirectory);
        } else if (shared_ && !WriteManifest(places_.systemDirectory, *shared_, why)) {
            say_("cannot update the shared files' record: " + why);
            status_ = 1;
        }
        const DirectoryHandle own = folders_.open(destination_);
        ::unlinkat(own.fd(), kManifestName, 0);
        touched_.insert(destination_);
        removeDirectories(true);
        syncTouchedFolders();
        if (!last.empty()) {
            UnfinishedFolders::Clear();
        }
    }

    // What could not be reached (a link put on the way) stays recorded, with the
    // folders, in the manifests: the uninstall run again removes it.
    void keepWhatWasNotReached() {
        syncTouchedFolders();
        Manifest rest{own_.incomplete, unreached_};
        for (const ManifestEntry& entry : own_.entries) {
            if (entry.directory()) {
                rest.put(entry);
            }
        }
        std::string why;
        const DirectoryHandle own = folders_.open(destination_);
        if (!own.valid() || !WriteManifestAt(own.fd(), destination_, rest, why)) {
            say_("cannot keep the record of what is left: " + why);
        }
        if (shared_) {
            ManifestEntry user;
            user.kind = ManifestEntry::User;
            user.path = destination_;
            shared_->put(user);
            if (!WriteManifest(places_.systemDirectory, *shared_, why)) {
                say_("cannot update the shared files' record: " + why);
            }
        }
        say_("run the uninstall again to remove what is left");
    }

    // Makes the removals so far survive a power loss before a record that named
    // what was removed goes or changes: else a lost removal would leave a file or
    // a folder that no record names.
    void syncTouchedFolders() {
        for (const fs::path& folder : touched_) {
            std::error_code error;
            if (!fs::is_directory(fs::symlink_status(folder, error))) {
                continue;  // removed itself: its parent is synced for it
            }
            if (const DirectoryHandle handle = folders_.open(folder); handle.valid()) {
                ::fsync(handle.fd());
            }
        }
        touched_.clear();
    }

    // The group's menu files the others still use lose this installation's items;
    // the record follows what they hold now.
    void rewriteMenuFiles() {
        const fs::path merged = places_.configHome / "menus/applications-merged";
        DesktopMenu menu(places_.dataHome, places_.configHome);
        for (const ManifestEntry& entry : std::vector<ManifestEntry>(shared_->entries)) {
            if (entry.kind != ManifestEntry::File || entry.path.parent_path() != merged ||
                entry.path.extension() != ".menu") {
                continue;
            }
            std::string why;
            if (!menu.rewriteMenuFile(entry.path, why)) {
                say_("cannot update " + entry.path.string() + ": " + why);
                status_ = 1;
            } else if (auto now = DescribeFile(entry.path)) {
                shared_->put(*now);
            }
        }
    }

    fs::path destination_;
    InstallPlaces places_;
    const std::function<void(const std::string&)>& say_;
    RecordedFolders folders_;
    Manifest own_;
    std::optional<Manifest> shared_;
    bool lastUser_ = false;
    std::vector<ManifestEntry> entries_;
    std::vector<ManifestEntry> unreached_;
    std::set<fs::path> touched_;  // folders something was removed from, not yet synced
    int status_ = 0;
};

// Every place in the canonical form an installation records.
InstallPlaces canonicalPlaces(InstallPlaces places) {
    for (fs::path* place : {&places.home, &places.dataHome, &places.configHome,
                            &places.systemDirectory, &places.settingsDirectory}) {
        *place = CanonicalPath(*place);
    }
    return places;
}

}  // namespace

InstallPlaces InstallPlaces::ForUser() {
    InstallPlaces places;
    // Set first, because the two XDG folders fall back to places below it.
    places.home = platform::homeDirectory();
    places.dataHome = xdgDirectory("XDG_DATA_HOME", places.home, ".local/share");
    places.configHome = xdgDirectory("XDG_CONFIG_HOME", places.home, ".config");
    places.systemDirectory = platform::systemDirectory();
    places.settingsDirectory = platform::settingsDirectory();
    return places;
}

int UninstallFrom(const fs::path& destinationGiven, bool purge, const InstallPlaces& placesGiven,
                  const std::function<void(const std::string&)>& say) {
    if (HasControlCharacter(destinationGiven.string())) {
        say("the directory's name holds a control character; nothing was removed");
        return 1;
    }
    // A run killed while it removed the last folders is finished first.
    const bool finished = UnfinishedFolders::Finish();
    std::error_code error;
    const fs::path destination = fs::canonical(destinationGiven, error);
    if (error) {
        if (finished && !fs::exists(fs::symlink_status(destinationGiven, error))) {
            return 0;  // the killed uninstall had removed everything but its last folders
        }
        say("cannot find " + destinationGiven.string());
        return 1;
    }
    std::string why;
    const auto manifest = ReadManifest(destination, why);
    if (!manifest) {
        say(why + "; nothing was removed");
        return 1;
    }
    Uninstall uninstall(destination, canonicalPlaces(placesGiven), say);
    if (!uninstall.readOwn(*manifest)) {
        return 1;
    }
    uninstall.readShared();
    return uninstall.run(purge);
}

std::optional<fs::path> RefusedSharedPath(const Manifest& shared,
                                          const InstallPlaces& placesGiven) {
    const InstallPlaces places = canonicalPlaces(placesGiven);
    if (const ManifestEntry* refused = refusedLine(shared, places.systemDirectory, places, true)) {
        return refused->path;
    }
    return std::nullopt;
}

int RemoveUnusedSharedFiles(const InstallPlaces& placesGiven,
                            const std::function<void(const std::string&)>& say) {
    const InstallPlaces places = canonicalPlaces(placesGiven);
    std::error_code error;
    if (!fs::exists(fs::symlink_status(places.systemDirectory / kManifestName, error))) {
        return 0;
    }
    std::string why;
    auto shared = ReadManifest(places.systemDirectory, why);
    if (!shared) {
        return 1;
    }
    const bool used =
        std::any_of(shared->entries.begin(), shared->entries.end(), [](const ManifestEntry& entry) {
            return entry.kind == ManifestEntry::User && fs::exists(entry.path / kManifestName);
        });
    if (used) {
        return 0;
    }
    std::erase_if(shared->entries,
                  [](const ManifestEntry& entry) { return entry.kind == ManifestEntry::User; });
    // The record is removed as an installation of its own, in the system directory.
    Uninstall uninstall(places.systemDirectory, places, say);
    if (!uninstall.readOwn(*shared)) {
        return 1;
    }
    return uninstall.run(false);
}

}  // namespace setup
