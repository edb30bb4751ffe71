/*
 * Takes recorded files, folders and leftover temporaries off the disk. Each removal first has
 * RecordedFolders open the folder concerned, then works on bare names relative to that descriptor,
 * so the full path is not walked a second time between the check and the unlink. The removal
 * functions that return a Removal tell three outcomes apart from success: nothing of Setup's is
 * there, the thing stays on purpose, or the system refused. They share no state beyond the base
 * handles, which stay open as long as the RecordedFolders object.
 */
#include "setup/manifest/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

namespace setup {

namespace fs = std::filesystem;

namespace {

// Compares whole path parts, not text: against /a, "/a/b" gives "b" and is inside, "/ab" gives
// "../ab" and is not, and /a itself gives ".". An empty result means the two cannot be related,
// such as a relative path against an absolute one.
bool strictlyInside(const fs::path& path, const fs::path& root) {
    const fs::path relative = path.lexically_relative(root);
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

// The name of the version library's temporary copy: "~ver" and six characters.
bool isVersionLibraryTemporary(const std::string& name) {
    return name.size() == 10 && name.rfind("~ver", 0) == 0;
}

std::string reason(int error) {
    if (error == ELOOP || error == EXDEV) {
        return "a link is on the way to it";
    }
    return std::strerror(error);
}

// An inode number is unique only within its device, so both must agree.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

}  // namespace

RecordedFolders::RecordedFolders(const std::vector<fs::path>& bases) {
    for (const fs::path& base : bases) {
        DirectoryHandle handle(
            ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // A base that cannot be opened is dropped; paths below it then go through a shallower
        // base, or by their own path if there is none.
        if (handle.valid()) {
            bases_.emplace_back(base, std::move(handle));
        }
    }
}

DirectoryHandle RecordedFolders::open(const fs::path& path) const {
    const std::pair<fs::path, DirectoryHandle>* deepest = nullptr;
    for (const auto& base : bases_) {
        if (base.first == path) {
            return OpenBeneath(base.second, ".", Beneath::NoLinks);
        }
        // Every candidate is an ancestor of the same path, so the longer text is the deeper
        // folder: for /a/b/c, base /a/b wins over /a.
        if (strictlyInside(path, base.first) &&
            (!deepest || base.first.string().size() > deepest->first.string().size())) {
            deepest = &base;
        }
    }
    if (!deepest) {
        return DirectoryHandle(
            ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return OpenBeneath(deepest->second, path.lexically_relative(deepest->first).string(),
                       Beneath::NoLinks);
}

DirectoryHandle RecordedFolders::parentOf(const fs::path& path) const {
    return open(path.parent_path());
}

Removal RemoveRecordedFile(const RecordedFolders& folders, const ManifestEntry& entry,
                           std::string& why) {
    const DirectoryHandle folder = folders.parentOf(entry.path);
    if (!folder.valid()) {
        why = reason(errno);
        return errno == ENOENT ? Removal::Gone : Removal::Failed;
    }
    const std::string name = entry.path.filename().string();
    // O_NOFOLLOW makes a link fail here instead of opening its target, and O_NONBLOCK keeps a FIFO
    // put in the file's place from hanging the open.
    const int fd = ::openat(folder.fd(), name.c_str(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return Removal::Gone;
        }
        why = "it was changed since it was installed";
        return Removal::Kept;  // a link or something unreadable in its place
    }
    const auto now = DescribeOpenFile(fd, entry.path);
    struct stat opened {
    }, named{};
    // Hashing takes time, and unlinkat goes by name, not by descriptor. The name is therefore
    // looked up again and must still lead to the inode that was hashed; otherwise a file moved in
    // meanwhile would be deleted unchecked.
    const bool still = ::fstat(fd, &opened) == 0 &&
                       ::fstatat(folder.fd(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                       sameFile(opened, named);
    ::close(fd);
    if (!now || now->size != entry.size || now->sha256 != entry.sha256 || !still) {
        why = "it was changed since it was installed";
        return Removal::Kept;
    }
    if (::unlinkat(folder.fd(), name.c_str(), 0) != 0) {
        why = std::strerror(errno);
        return Removal::Failed;
    }
    return Removal::Removed;
}

Removal RemovePendingFile(const RecordedFolders& folders, const ManifestEntry& entry,
                          std::string& why) {
    // Neither content nor `existedBefore` is looked at here, so the caller must pass only entries
    // whose file was absent before the installation.
    const DirectoryHandle folder = folders.parentOf(entry.path);
    if (!folder.valid()) {
        why = reason(errno);
        return errno == ENOENT ? Removal::Gone : Removal::Failed;
    }
    const std::string name = entry.path.filename().string();
    struct stat info {};
    if (::fstatat(folder.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return Removal::Gone;
    }
    if (!S_ISREG(info.st_mode)) {
        return Removal::Gone;  // Setup writes only regular files: this one is not its
    }
    if (::unlinkat(folder.fd(), name.c_str(), 0) != 0) {
        why = std::strerror(errno);
        return Removal::Failed;
    }
    return Removal::Removed;
}

Removal RemoveRecordedDirectory(const RecordedFolders& folders, const fs::path& path,
                                std::string& why) {
    const DirectoryHandle folder = folders.parentOf(path);
    if (!folder.valid()) {
        why = reason(errno);
        return errno == ENOENT ? Removal::Gone : Removal::Failed;
    }
    // The kernel itself refuses a folder that is not empty, so no listing is needed beforehand
    // that could be outdated by the time of the removal.
    if (::unlinkat(folder.fd(), path.filename().c_str(), AT_REMOVEDIR) == 0) {
        return Removal::Removed;
    }
    if (errno == ENOENT || errno == ENOTDIR) {
        return Removal::Gone;  // gone, or something else in its place that is not Setup's
    }
    // POSIX lets a system report a non-empty directory with either code.
    if (errno == ENOTEMPTY || errno == EEXIST) {
        why = "it still holds files";
        return Removal::Kept;
    }
    why = std::strerror(errno);
    return Removal::Failed;
}

// "." + one of `files` + ".XXXXXX": a temporary copy of a recorded file that a
// kill or a power loss left before it was renamed over the file.
bool isTemporaryOf(const std::string& name, const std::set<std::string>& files) {
    // Nine is the shortest match: a dot, one character, a dot and six more. For ".a.txt.Ab12Cd"
    // (13 characters) the second dot is at index 6, and the 5 characters from index 1 give
    // "a.txt".
    if (name.size() < 9 || name[0] != '.' || name[name.size() - 7] != '.') {
        return false;
    }
    return files.contains(name.substr(1, name.size() - 8));
}

void RemoveOwnTemporaries(const RecordedFolders& folders, const fs::path& path,
                          const std::set<std::string>& files, bool interrupted) {
    const DirectoryHandle folder = folders.open(path);
    // fdopendir takes over the descriptor it is given and closedir closes it, so the listing gets
    // one of its own and `folder` stays usable for the removals below.
    const int listing =
        folder.valid() ? ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!entries) {
        if (listing >= 0) {
            ::close(listing);
        }
        return;
    }
    // Names are collected first and removed after the listing is closed, because what readdir
    // returns while entries disappear is not defined.
    std::vector<std::string> ours;
    while (const dirent* item = ::readdir(entries)) {
        const std::string name = item->d_name;
        if ((interrupted && (isVersionLibraryTemporary(name) || IsSetupTemporary(name))) ||
            isTemporaryOf(name, files)) {
            ours.push_back(name);
        }
    }
    ::closedir(entries);
    // A matching name is not enough: links, folders and other special files are left alone. A
    // failed removal is ignored, as this clean-up reports nothing.
    for (const std::string& name : ours) {
        struct stat info {};
        if (::fstatat(folder.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode)) {
            ::unlinkat(folder.fd(), name.c_str(), 0);
        }
    }
}

}  // namespace setup
