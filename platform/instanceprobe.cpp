/*
 * Finds which process holds a named instance lock without touching the lock. The name becomes a
 * path, the path's device and inode become a key, and the kernel's lock table is searched for that
 * key.
 */
#include "platform/instanceprobe.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/profile.h"

namespace platform {

std::filesystem::path InstanceLockPath(const std::string& name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset, empty or relative value falls through to the profile directory.
    if (runtime && runtime[0] == '/') {
        return std::filesystem::path(runtime) / (name + ".lock");
    }
    return profileDirectory() / (name + ".lock");
}

long InstanceLockHolder(const std::string& name) {
    struct stat info {};
    // No lock file to stat counts as no holder.
    if (::stat(InstanceLockPath(name).c_str(), &info) != 0) {
        return 0;
    }
    // "1: FLOCK  ADVISORY  WRITE 4711 00:1f:12345 0 EOF"; a waiter's line has "->".
    char file[64];
    // Device 0:31 with inode 12345 gives "00:1f:12345", the table's own spelling.
    std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, where;
        fields >> number >> kind >> mode >> access >> pid >> where;
        // On a waiter's line the arrow is read as `kind`, so only the holder matches.
        if (kind == "FLOCK" && where == file) {
            return std::strtol(pid.c_str(), nullptr, 10);
        }
    }
    return 0;
}

bool InstanceLockHeld(const std::string& name) {
    return InstanceLockHolder(name) != 0;
}

}  // namespace platform
