/*
 * Decides whether some process runs or maps a file by walking the numeric entries of /proc. The
 * file is first reduced to an identity of device, inode and canonical path, which is then held
 * against each process's exe link and maps lines until one matches. A process whose entries cannot
 * be read counts as not using the file, so false means no use was seen.
 */
#include "setup/verlib/fileinuse.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace verlib {

namespace {

struct FileIdentity {
    unsigned long major = 0;
    unsigned long minor = 0;
    unsigned long long inode = 0;
    std::string canonicalPath;
};

bool isProcessEntry(const char* name) {
    if (*name == '\0') {
        return false;
    }
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9') {
            return false;
        }
    }
    return true;
}

// A line of /proc/<pid>/maps: "start-end perms offset major:minor inode   path".
bool mapsLineNames(const std::string& line, const FileIdentity& file) {
    unsigned long major = 0, minor = 0;
    unsigned long long inode = 0;
    int pathStart = 0;
    // Suppressed fields and %n do not count towards sscanf's result, so 3 means major, minor and
    // inode were read. In "7f00-7f10 r-xp 0000 08:01 1234  /lib/x.so" they become 8, 1 (both hex)
    // and 1234 (decimal), and pathStart indexes the "/". Anonymous mappings have inode 0.
    if (std::sscanf(line.c_str(), "%*s %*s %*s %lx:%lx %llu %n", &major, &minor, &inode,
                    &pathStart) < 3 ||
        inode == 0) {
        return false;
    }
    if (major == file.major && minor == file.minor && inode == file.inode) {
        return true;
    }
    // Stacked file systems (overlayfs) show another device here; the path still tells.
    return inode == file.inode && pathStart > 0 &&
           std::string_view(line).substr(static_cast<std::size_t>(pathStart)) == file.canonicalPath;
}

bool processUses(const std::string& pidDir, const FileIdentity& file, const struct stat& target) {
    struct stat exe {};
    if (::stat((pidDir + "/exe").c_str(), &exe) == 0 && exe.st_dev == target.st_dev &&
        exe.st_ino == target.st_ino) {
        return true;
    }
    // When maps cannot be opened, the first getline fails and the process counts as not using the
    // file.
    std::ifstream maps(pidDir + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (mapsLineNames(line, file)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool isFileInUse(const std::string& path) {
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) {
        return false;
    }
    FileIdentity file;
    file.major = ::major(target.st_dev);
    file.minor = ::minor(target.st_dev);
    file.inode = static_cast<unsigned long long>(target.st_ino);
    std::error_code ec;
    // With an error code, canonical returns an empty path on failure instead of throwing.
    file.canonicalPath = std::filesystem::canonical(path, ec).string();

    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return false;
    }
    bool used = false;
    while (const dirent* entry = ::readdir(proc)) {
        if (isProcessEntry(entry->d_name) &&
            processUses(std::string("/proc/") + entry->d_name, file, target)) {
            used = true;
            // Leaves by break, not return, so that the directory is still closed.
            break;
        }
    }
    ::closedir(proc);
    return used;
}

}  // namespace verlib
