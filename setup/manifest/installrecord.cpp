/*
 * Keeps the record of what an installation puts on disk, in two manifests: `own_` for the
 * destination and `shared_` for the system directory and the menu group's files. The note
 * functions take snapshots before anything is made; destinationMade then loads earlier manifests,
 * adds all planned files as pending and starts the journal. For each file willWrite names it on
 * disk first, willPlace may describe it early, and written replaces the promise with a
 * description. At the end write settles what is still pending and saves both manifests whole.
 * Paths are compared as text, so they are brought to one canonical form on the way in.
 */
#include "setup/manifest/installrecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/asciitext.h"
#include "platform/diagnostics.h"
#include "setup/manifest/unfinished.h"
#include "setup/manifest/uninstall.h"
#include "setup/session/setuppaths.h"
#include "setup/session/setupsession.h"

namespace setup {

namespace fs = std::filesystem;

namespace {

fs::path joined(const fs::path& directory, const std::string& relative) {
    // The destination is resolved already and SETUP.INF's paths stay below it:
    // resolving again could meet a link swapped in meanwhile.
    fs::path path = (directory / InfPathToPosix(relative)).lexically_normal();
    // Normalizing "/opt/app/." leaves "/opt/app/", which has no file name and would not equal
    // "/opt/app" in later comparisons; parent_path drops the slash. The root has no file name
    // either and is kept as it is.
    return path.has_filename() || path == path.root_path() ? path : path.parent_path();
}

// A path is not inside itself, so callers that mean the folder too test for equality as well.
bool inside(const fs::path& path, const fs::path& root) {
    const fs::path relative = path.lexically_relative(root);
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

bool present(const fs::path& path) {
    std::error_code error;
    // The link itself is looked at, not its target, so a dangling link counts as present.
    return fs::exists(fs::symlink_status(path, error));
}

// A file that `manifest` records as made by an installation.
bool recorded(const Manifest& manifest, const fs::path& path) {
    return manifest.find(path, ManifestEntry::File) || manifest.find(path, ManifestEntry::Pending);
}

ManifestEntry pending(const Manifest& manifest, const fs::path& path) {
    ManifestEntry entry;
    entry.kind = ManifestEntry::Pending;
    entry.path = path;
    // True only for something on disk that the manifest does not claim. A file left by an earlier
    // recorded installation gives false and so stays Setup's, while a user's own file of that name
    // gives true and is dropped by settle unless it gets replaced.
    entry.existedBefore = present(path) && !recorded(manifest, path);
    return entry;
}

// The file open as `fd` as far as its description goes: device, inode, size and
// modification time; nullopt when it cannot be told.
std::optional<std::array<long long, 5>> fileIdentity(int fd) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        return std::nullopt;
    }
    return std::array<long long, 5>{
        static_cast<long long>(info.st_dev), static_cast<long long>(info.st_ino),
        static_cast<long long>(info.st_size), static_cast<long long>(info.st_mtim.tv_sec),
        static_cast<long long>(info.st_mtim.tv_nsec)};
}

}  // namespace

// Both menu folders and the system directory are made canonical once, since isShared and
// willInstallLibraries compare paths by their text.
InstallRecord::InstallRecord(DesktopMenu menu, fs::path systemDirectory)
    : menu_(DesktopMenu(CanonicalPath(menu.dataHome()), CanonicalPath(menu.configHome()))),
      systemDirectory_(CanonicalPath(systemDirectory)) {}

void InstallRecord::noteSystemDirectory() {
    for (const char* library : {"Ver.DLL", "LZExpand.DLL", kManifestName}) {
        snapshot_.take(systemDirectory_ / library);
        // The snapshot mixes files and folders. Paths listed in `fileTargets_` are files; an
        // absent path that is not listed there is later recorded as a directory.
        fileTargets_.insert(systemDirectory_ / library);
    }
}

void InstallRecord::noteDestination(const SetupInf& inf, const std::string& destDir) {
    // Resolved once by the driver: resolving it again here could meet a link
    // swapped in meanwhile.
    destination_ = fs::path(destDir).lexically_normal();
    // Made before its manifest can be: named first, so that a kill in between
    // leaves nothing the next run does not remove.
    std::string why;
    // A failed note is only reported here, and the preparation goes on.
    if (!present(destination_) && !UnfinishedFolders::Note({destination_}, why)) {
        platform::ReportFailure("cannot note " + destination_.string() + ": " + why);
    }
    snapshot_.take(destination_ / kManifestName);
    fileTargets_.insert(destination_ / kManifestName);
    for (std::size_t i = 0; i < inf.GetDstDirCount(); ++i) {
        // These paths are left out of `fileTargets_` on purpose, like the autostart folder below:
        // they are folders, to be recorded as such when they were absent.
        snapshot_.take(joined(destination_, inf.GetDstDir(i)));
    }
    const MenuFiles files = menuFiles(inf, destination_);
    // From here on isShared counts these files as shared, wherever they lie, so this must be set
    // before any menu file is recorded.
    groupFiles_ = files.group;
    for (const auto* list : {&files.group, &files.items}) {
        for (const fs::path& file : *list) {
            snapshot_.take(file);
            fileTargets_.insert(file);
        }
    }
    snapshot_.take(menu_.configHome() / "autostart");
}

InstallRecord::MenuFiles InstallRecord::menuFiles(const SetupInf& inf,
                                                  const fs::path& destination) const {
    std::string groupFile, groupName;
    inf.GetDefPMGroup(groupFile, groupName);
    std::vector<fs::path> programs;
    for (std::size_t i = 0; i < inf.GetPmInfoCount(); ++i) {
        // The programs the items will start, installed or not yet.
        const PmInfoEntry* item = inf.pmItem(i);
        // An item names its program only by file name, matched without regard to case. A name that
        // SETUP.INF installs into two folders yields two programs, and a file without a resolved
        // entry is taken to lie in the destination itself.
        for (std::size_t f = 0; item && f < inf.GetFileCount(); ++f) {
            if (platform::equalsIgnoringCase(inf.file(f)->dstFile, item->fileName)) {
                const auto entry = inf.GetFileEntry(f);
                const std::string dir = entry ? entry->dstDirPath : ".";
                programs.push_back(joined(destination, dir) / inf.file(f)->dstFile);
            }
        }
    }
    std::vector<fs::path> all = menu_.entryFiles(groupName, groupFile, programs);
    MenuFiles files;
    // Relies on entryFiles listing the group's own two files first; the rest belong to single
    // items. Changing that order would move files between the shared manifest and the
    // destination's.
    for (std::size_t i = 0; i < all.size(); ++i) {
        (i < 2 ? files.group : files.items).push_back(all[i]);
    }
    return files;
}

bool InstallRecord::isShared(const fs::path& path) const {
    return path == systemDirectory_ || inside(path, systemDirectory_) ||
           std::find(groupFiles_.begin(), groupFiles_.end(), path) != groupFiles_.end();
}

// Folders above the destination count as its own too: if /opt/a had to be made for the destination
// /opt/a/b, the destination's manifest has to name it.
bool InstallRecord::ownDirectory(const fs::path& directory) const {
    return directory == destination_ || inside(directory, destination_) ||
           inside(destination_, directory);
}

bool InstallRecord::openSystemFolder(std::string& why) {
    // Opened once and then kept, so that later reads and writes of the shared manifest reach the
    // same folder even if its path is changed.
    if (systemFolder_.valid()) {
        return true;
    }
    std::vector<fs::path> missing;
    // Climbs until something exists, collecting the deepest folder first: with only /u present,
    // /u/x/sys gives /u/x/sys and then /u/x.
    for (fs::path p = systemDirectory_; !p.empty() && !present(p); p = p.parent_path()) {
        missing.push_back(p);
    }
    if (!missing.empty()) {
        // The folders are noted before they are made, so a kill in between leaves none that no
        // record names. Without the note nothing is made.
        if (!UnfinishedFolders::Note(missing, why)) {
            return false;
        }
        std::error_code error;
        // The error is not looked at, because the open below fails with a reason of its own if the
        // folder is not there.
        MakeDirectoriesDurably(systemDirectory_, error);
    }
    systemFolder_ = DirectoryHandle(
        ::open(systemDirectory_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!systemFolder_.valid()) {
        why = "cannot open " + systemDirectory_.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool InstallRecord::writeShared(std::string& why) {
    if (!openSystemFolder(why) ||
        !WriteManifestAt(systemFolder_.fd(), systemDirectory_, shared_, why)) {
        return false;
    }
    // Only reached once the manifest is on disk; when the write fails, the note stays and still
    // names the folders.
    UnfinishedFolders::Clear();  // the shared record names the folders now
    return true;
}

std::optional<ManifestEntry> InstallRecord::describe(const fs::path& path, int fd) const {
    // With a descriptor the description comes from the open file itself, whatever its name leads
    // to by now.
    if (fd >= 0) {
        return DescribeOpenFile(fd, path);
    }
    const DirectoryHandle* base = nullptr;
    fs::path top;
    // Below a folder that is already open, the file is reached from that handle without links.
    // Other paths, such as menu files outside both folders, are described by name.
    if (destinationFolder_ && inside(path, destination_)) {
        base = destinationFolder_.get();
        top = destination_;
    } else if (systemFolder_.valid() && inside(path, systemDirectory_)) {
        base = &systemFolder_;
        top = systemDirectory_;
    }
    if (!base) {
        return DescribeFile(path);
    }
    // For a file directly in `top` the relative folder is ".", so the base is simply opened again.
    const DirectoryHandle folder =
        OpenBeneath(*base, path.parent_path().lexically_relative(top).string(), Beneath::NoLinks);
    const int file = folder.valid() ? ::openat(folder.fd(), path.filename().c_str(),
                                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                                    : -1;
    if (file < 0) {
        return std::nullopt;
    }
    auto entry = DescribeOpenFile(file, path);
    ::close(file);
    return entry;
}

// Both callers ask this before they copy an earlier manifest into `shared_`, so a refused one
// never mixes with what is already held.
bool InstallRecord::acceptShared(const Manifest& shared, std::string& why) const {
    if (const auto refused = RefusedSharedPath(shared, InstallPlaces::ForUser())) {
        why =
            "the shared files' record names " + refused->string() + ", which Setup did not install";
        return false;
    }
    return true;
}

bool InstallRecord::willInstallLibraries(const fs::path& target, std::string& why) {
    if (CanonicalPath(target) != systemDirectory_) {
        return true;  // the Windows directory: a folder the user keeps anyway
    }
    if (!openSystemFolder(why)) {
        return false;
    }
    std::string ignored;
    if (auto earlier = ReadManifestAt(systemFolder_.fd(), systemDirectory_, ignored)) {
        if (!acceptShared(*earlier, why)) {
            return false;
        }
        shared_ = *earlier;
    }
    // Unlike in destinationMade, folders are not divided by owner: each absent one noted so far
    // goes into the shared manifest.
    for (const fs::path& path : snapshot_.absentBefore()) {
        if (!fileTargets_.count(path)) {
            ManifestEntry directory;
            directory.kind = ManifestEntry::Directory;
            directory.path = path;
            shared_.put(directory);
        }
    }
    for (const char* library : {"Ver.DLL", "LZExpand.DLL"}) {
        const fs::path path = systemDirectory_ / library;
        // A library that is already recorded keeps its entry, since the file now on disk may be
        // Setup's from an earlier run and would wrongly look like one that was there before.
        if (!recorded(shared_, path)) {
            ManifestEntry entry;
            entry.kind = ManifestEntry::Pending;
            entry.path = path;
            // Asks the snapshot, not the disk, because the answer has to describe the time before
            // the installation began.
            entry.existedBefore = snapshot_.existedBefore(path);
            shared_.put(entry);
        }
    }
    return writeShared(why);
}

bool InstallRecord::destinationMade(const SetupSession& session, std::string& why) {
    destinationFolder_ = session.destination;
    const int folder = destinationFolder_ ? destinationFolder_->fd() : -1;
    std::string ignored;
    if (auto earlier = ReadManifestAt(folder, destination_, ignored)) {
        own_ = *earlier;
    }
    if (!openSystemFolder(why)) {
        return false;
    }
    // No shared manifest is fine for a first installation, but one that is present must be
    // readable and acceptable, or the installation stops here instead of overwriting other
    // installations' entries.
    if (present(systemDirectory_ / kManifestName)) {
        auto shared = ReadManifestAt(systemFolder_.fd(), systemDirectory_, why);
        if (!shared || !acceptShared(*shared, why)) {
            return false;
        }
        shared_ = *shared;
    }
    for (const fs::path& path : snapshot_.absentBefore()) {
        if (!fileTargets_.count(path)) {
            ManifestEntry directory;
            directory.kind = ManifestEntry::Directory;
            directory.path = path;
            (ownDirectory(path) ? own_ : shared_).put(directory);
        }
    }
    // The libraries the version library's binding put in the system directory.
    for (const fs::path& file : snapshot_.createdFiles()) {
        // The manifest is left out because it cannot hold a lasting hash of itself.
        if (isShared(file) && file.filename() != kManifestName) {
            if (auto entry = describe(file)) {
                shared_.put(*entry);
            }
        }
    }
    // Comes after both earlier manifests are loaded, since it consults them to tell Setup's files
    // from the user's.
    noteEverythingPlanned(session.inf);
    // The destination's own record first: a destination that cannot hold it adds
    // no user to the shared record.
    if (!journal_.start(folder, destination_, own_, why)) {
        return false;
    }
    UnfinishedFolders::Clear();  // the destination's manifest names it now
    // A User entry names a destination that relies on the shared files. It is added last, after
    // the destination's own manifest is known to be writable.
    ManifestEntry user;
    user.kind = ManifestEntry::User;
    user.path = destination_;
    shared_.put(user);
    return writeShared(why);
}

void InstallRecord::noteEverythingPlanned(const SetupInf& inf) {
    // Everything the installation means to write, named before the first is.
    for (std::size_t i = 0; i < inf.GetFileCount(); ++i) {
        if (const auto entry = inf.GetFileEntry(i)) {
            const fs::path file = recordedPath(
                JoinPath(JoinPath(destination_.string(), InfPathToPosix(entry->dstDirPath)),
                         entry->dstFile));
            // An entry from an earlier installation stays until the new file is written, so its
            // size and hash still describe what is on disk if this run stops first.
            if (!recorded(own_, file)) {
                own_.put(pending(own_, file));
            }
        }
    }
    const MenuFiles menu = menuFiles(inf, destination_);
    for (const fs::path& file : menu.items) {
        own_.put(pending(own_, file));
    }
    // The group's files another installation recorded stay recorded as its;
    // they are described again when this one ends.
    for (const fs::path& file : menu.group) {
        if (!recorded(shared_, file)) {
            shared_.put(pending(shared_, file));
        }
    }
}

fs::path InstallRecord::recordedPath(const std::string& given) const {
    // Below the (canonical) destination, every folder was reached without a link.
    fs::path path = fs::path(given).lexically_normal();
    // Anything outside the destination is resolved, so that a path given through a link still
    // matches the canonical system directory in isShared.
    return inside(path, destination_) && path.has_filename() ? path : CanonicalPath(given);
}

// Has to succeed before the file is written: once the content is there, a kill must find its name
// already on disk. Planned files are pending already and return at once.
bool InstallRecord::willWrite(const std::string& given, std::string& why) {
    const fs::path path = recordedPath(given);
    Manifest& manifest = isShared(path) ? shared_ : own_;
    if (manifest.find(path, ManifestEntry::Pending)) {
        return true;
    }
    const ManifestEntry entry = pending(manifest, path);
    manifest.put(entry);
    // The shared manifest has no journal and is rewritten whole, while the destination's gets one
    // synced line.
    if (&manifest == &shared_) {
        return writeShared(why);
    }
    // After the installation finished, the manifest is rewritten whole instead.
    return journal_.started() ? journal_.append({entry}, true, why) : writeOwn(why);
}

bool InstallRecord::writeOwn(std::string& why) {
    if (!destinationFolder_) {
        why = "the destination is not open";
        return false;
    }
    return WriteManifestAt(destinationFolder_->fd(), destination_, own_, why);
}

void InstallRecord::willPlace(const std::string& given, int fd) {
    const fs::path path = recordedPath(given);
    // The identity is taken before the content is read. If the file changes during the reading,
    // the older identity no longer matches in written, and the description is thrown away.
    const auto file = fileIdentity(fd);
    if (!file) {
        return;
    }
    if (auto entry = DescribeOpenFile(fd, path)) {
        described_[path] = {*entry, *file};
    }
}

void InstallRecord::written(const std::string& given, int fd) {
    const fs::path path = recordedPath(given);
    std::optional<ManifestEntry> entry;
    const auto early = described_.find(path);
    if (early != described_.end()) {
        // A rename changes neither inode, size nor modification time, so a match means the early
        // description still holds and the file need not be read again. If the identity cannot be
        // told, the comparison is false and the file is described afresh.
        if (fileIdentity(fd) == early->second.file) {
            entry = early->second.entry;
        }
        // Used or not, the early description is dropped, so it cannot be applied to a later write
        // of the same path.
        described_.erase(early);
    }
    if (!entry) {
        entry = describe(path, fd);
    }
    if (!entry) {
        return;  // its pending line stands for it
    }
    std::string why;
    bool recordedNow = true;
    if (isShared(path)) {
        shared_.put(*entry);
        recordedNow = writeShared(why);
    } else {
        own_.put(*entry);
        // Unsynced: lost in a crash, the pending line before it still names the file.
        recordedNow = journal_.started() ? journal_.append({*entry}, false, why) : writeOwn(why);
    }
    // The file is already in place, so a failure here is reported but does not stop the
    // installation.
    if (!recordedNow) {
        platform::ReportFailure("cannot record " + path.string() + ": " + why);
    }
}

// Turns promises into facts. A pending file that was absent before and now exists becomes a full
// entry; one that never appeared is dropped, as is a directory that is gone. File and User entries
// are kept without a look at the disk.
void InstallRecord::settle(Manifest& manifest) const {
    std::vector<ManifestEntry> settled;
    for (const ManifestEntry& entry : manifest.entries) {
        if (entry.kind == ManifestEntry::Pending) {
            if (entry.existedBefore) {
                continue;  // not replaced: it was never ours
            }
            if (auto file = describe(entry.path)) {
                settled.push_back(*file);
            }
        } else if (entry.kind != ManifestEntry::Directory || present(entry.path)) {
            settled.push_back(entry);
        }
    }
    // The result is built aside and put back afterwards, because changing `entries` inside the
    // loop above would invalidate its iteration.
    manifest.entries.clear();
    for (const ManifestEntry& entry : settled) {
        manifest.put(entry);
    }
}

bool InstallRecord::write(const SetupInf& inf, std::string& why) {
    // With neither a journal nor a single entry, a manifest written now would claim an
    // installation that left nothing to remove.
    if (!journal_.started() && own_.entries.empty()) {
        why = "the installation was not recorded from its start";
        return false;
    }
    // Must run before settle, which drops pending entries for files that existed before: one that
    // was replaced stays recorded only through its File entry.
    for (std::size_t i = 0; i < inf.GetFileCount(); ++i) {
        const FileEntry* file = inf.file(i);
        if (!file->installedDir.empty()) {
            const fs::path path = recordedPath(JoinPath(file->installedDir, file->dstFile));
            Manifest& manifest = isShared(path) ? shared_ : own_;
            if (manifest.find(path, ManifestEntry::File)) {
                continue;  // described when it was put in place
            }
            if (auto entry = describe(path)) {
                manifest.put(*entry);
            }
        }
    }
    settle(own_);
    settle(shared_);
    for (const fs::path& file : groupFiles_) {
        // Group files that settle dropped, because they existed before and were not Setup's, are
        // not brought back here.
        if (shared_.find(file, ManifestEntry::File)) {
            if (auto entry = describe(file)) {
                shared_.put(*entry);  // the menu server rewrote it for this installation
            }
        }
    }
    // Adds the folders that were made in the course of the installation, divided by owner as in
    // destinationMade.
    for (const fs::path& path : snapshot_.createdDirectories()) {
        ManifestEntry directory;
        directory.kind = ManifestEntry::Directory;
        directory.path = path;
        (ownDirectory(path) ? own_ : shared_).put(directory);
    }
    // Cleared only in memory until the next line, so the manifest on disk counts as incomplete up
    // to the final write.
    own_.incomplete = false;
    // The destination's manifest goes first, and if it fails the shared one is not written. The
    // journal is closed in either case.
    const bool written = writeOwn(why) && writeShared(why);
    journal_.close();
    return written;
}

}  // namespace setup
