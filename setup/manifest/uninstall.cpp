/*
 * Removes an installation by its manifest, in two stages: first everything the record names is
 * checked, then the removal starts. The record shared by several installations is read in between,
 * and its entries join the list when no other installation still uses them. Files go first, then
 * leftover temporary copies, the purged data, the manifests and at last the directories, since a
 * directory can go only once it is empty. A refusal in the first stage returns before the disk is
 * touched; in the second, a problem is said and the work goes on.
 */
#include "setup/manifest/uninstall.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>

#include "platform/directories.h"
#include "setup/manifest/manifest.h"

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

// The name of the version library's temporary copy: "~ver" and six characters.
bool IsVersionLibraryTemporary(const std::string& name) {
    return name.size() == 10 && startsWith(name, "~ver");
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
    std::error_code error;
    // Unlike CanonicalPath, this fails when the directory does not exist, so a mistyped name ends
    // here.
    const fs::path destination = fs::canonical(destinationGiven, error);
    if (error) {
        say("cannot find " + destinationGiven.string());
        return 1;
    }
    // Every path is compared in its canonical form, as the installation recorded it.
    InstallPlaces places = placesGiven;
    for (fs::path* place : {&places.home, &places.dataHome, &places.configHome,
                            &places.systemDirectory, &places.settingsDirectory}) {
        *place = CanonicalPath(*place);
    }
    std::string why;
    auto manifest = ReadManifest(destination, why);
    if (!manifest) {
        say(why + "; nothing was removed");
        return 1;
    }
    const auto refused = [&](const ManifestEntry& entry) {
        say("the manifest names " + entry.path.string() +
            ", which Setup did not install; nothing was removed");
        return 1;
    };
    // All entries are tested before the first removal, so one bad line leaves everything in place.
    // User lines belong in the shared record, so a system directory whose manifest still has them
    // is refused as a destination.
    for (const ManifestEntry& entry : manifest->entries) {
        if (entry.kind == ManifestEntry::User || !allowed(entry, destination, places) ||
            !reachedDirectly(entry.path)) {
            return refused(entry);
        }
    }
    // The files installations share go with the last installation that uses them.
    std::optional<Manifest> shared;
    bool lastUser = false;
    // The system directory as destination has its manifest read already. Looking at the link
    // itself lets ReadManifest report a broken link instead of it being passed over.
    if (destination != places.systemDirectory &&
        fs::exists(fs::symlink_status(places.systemDirectory / kManifestName, error))) {
        shared = ReadManifest(places.systemDirectory, why);
        // The conditional yields a copy of the entries, so the reset inside the loop does not
        // destroy the vector being walked.
        for (const ManifestEntry& entry : shared ? shared->entries : std::vector<ManifestEntry>{}) {
            if (entry.kind != ManifestEntry::User &&
                (!allowed(entry, places.systemDirectory, places) || !reachedDirectly(entry.path))) {
                shared.reset();
                why = "it names " + entry.path.string();
            }
        }
        // A shared record that cannot be used does not stop the uninstall: the shared files stay,
        // and this alone leaves the status at 0.
        if (!shared) {
            say("kept the shared files of " + places.systemDirectory.string() + ": " + why);
        } else {
            // Dropped by name because this installation's own manifest is still on the disk, so
            // the test below would count it as a user. The change is in memory until the record is
            // written back near the end.
            shared->drop(destination, ManifestEntry::User);
            // An installation removed by other means no longer counts.
            std::erase_if(shared->entries, [](const ManifestEntry& entry) {
                return entry.kind == ManifestEntry::User && !fs::exists(entry.path / kManifestName);
            });
            // Also true when the record had no user line at all.
            lastUser =
                std::none_of(shared->entries.begin(), shared->entries.end(),
                             [](const ManifestEntry& e) { return e.kind == ManifestEntry::User; });
        }
    }
    if (manifest->incomplete) {
        say("the installation in " + destination.string() +
            " was incomplete; removing what it made so far");
    }
    std::vector<ManifestEntry> entries = manifest->entries;
    if (lastUser) {
        // These entries passed the same checks above, against the system directory.
        entries.insert(entries.end(), shared->entries.begin(), shared->entries.end());
    }
    int status = 0;
    std::set<fs::path> interruptedIn;
    for (const ManifestEntry& entry : entries) {
        if (entry.kind == ManifestEntry::Pending) {
            // Noted before any of the skips below, because a temporary copy can lie beside a
            // pending file that was never made.
            interruptedIn.insert(entry.path.parent_path());
        }
        // A file already gone is not a failure. Directories wait until the files are out of them.
        if (entry.directory() || !fs::exists(fs::symlink_status(entry.path, error))) {
            continue;
        }
        if (entry.kind == ManifestEntry::Pending) {
            if (entry.existedBefore) {
                continue;  // it may still be the file that stood there before
            }
            // A pending line has no size or digest to compare, so being a regular file is the one
            // condition.
            if (!fs::is_regular_file(fs::symlink_status(entry.path, error)) ||
                !fs::remove(entry.path, error)) {
                say("cannot remove " + entry.path.string());
                status = 1;
            }
            continue;
        }
        const auto now = DescribeFile(entry.path);
        // A file that cannot be read, or that is now a link, has no description and is kept like a
        // changed one.
        if (!now || now->size != entry.size || now->sha256 != entry.sha256) {
            say("kept " + entry.path.string() + ": it was changed since it was installed");
            status = 1;
        } else if (!fs::remove(entry.path, error)) {
            say("cannot remove " + entry.path.string() + ": " + error.message());
            status = 1;
        }
    }
    // A copy the version library had not yet renamed into place.
    for (const fs::path& directory : interruptedIn) {
        // A directory that cannot be opened gives an empty walk, not an exception.
        for (const auto& item : fs::directory_iterator(directory, error)) {
            if (IsVersionLibraryTemporary(item.path().filename().string()) &&
                item.is_regular_file(error) && !item.is_symlink(error)) {
                fs::remove(item.path(), error);
            }
        }
    }
    if (purge) {
        for (const fs::path& file : {destination / "Kronodex.DAT", platform::sessionLogPath(),
                                     places.settingsDirectory / "Kronodex.ini"}) {
            // The result is ignored: a file that was never there is no failure, and the status
            // stays as it is.
            fs::remove(file, error);
        }
        fs::remove(places.settingsDirectory, error);  // only when it is left empty
        fs::remove(platform::stateDirectory(), error);
    }
    // After the files, so that an uninstall cut short before this point can be run again from the
    // record; before the directories, because the destination would not be empty with it inside.
    // It goes even when changed files were kept.
    fs::remove(destination / kManifestName, error);
    if (shared && lastUser) {
        fs::remove(places.systemDirectory / kManifestName, error);
    } else if (shared && !WriteManifest(places.systemDirectory, *shared, why)) {
        say("cannot update the shared files' record: " + why);
        status = 1;
    }
    // Directories deepest first, each only when nothing is left in it.
    std::vector<fs::path> directories;
    for (const ManifestEntry& entry : entries) {
        if (entry.directory()) {
            directories.push_back(entry.path);
        }
    }
    // In descending text order a longer path comes before its own beginning: /a/b/c, then /a/b,
    // then /a.
    std::sort(directories.begin(), directories.end(),
              [](const fs::path& a, const fs::path& b) { return a.string() > b.string(); });
    for (const fs::path& directory : directories) {
        // Also skips a directory listed twice, once its first entry has removed it.
        if (!fs::is_directory(fs::symlink_status(directory, error))) {
            continue;
        }
        if (!fs::is_empty(directory, error)) {
            // A folder outside the destination, such as the menu folder, may well hold other
            // programs' files, so it is left without a message.
            if (directory == destination || inside(directory, destination)) {
                say("kept " + directory.string() + ": it still holds files");
            }
            continue;
        }
        fs::remove(directory, error);
    }
    return status;
}

}  // namespace setup
