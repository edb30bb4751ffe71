/*
 * Reports how many bytes an unprivileged process can still use at a path, and the mount point that
 * holds it. freeSpace measures at the directory nearestExistingDirectory returns, resolves
 * symbolic links in it, and lets mountPointOf search the mount table for the same device. The
 * result is marked known only after both statvfs and stat have succeeded.
 */
#include "platform/posix/statvfsfreespace.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <fstream>
#include <sstream>

namespace platform {

namespace {

// Mount points in /proc/self/mountinfo write blanks and some others as octal escapes.
std::string unescapeMountPath(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A blank arrives as \040, and octal 040 is 32, its character code. A backslash without
        // three octal digits after it is copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size()) {
            const std::string digits = text.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                result.push_back(static_cast<char>(std::stoi(digits, nullptr, 8)));
                // Moves to the last digit; the loop's own ++i then steps past it.
                i += 3;
                continue;
            }
        }
        result.push_back(text[i]);
    }
    return result;
}

// Compares whole components, so /database does not count as below /data, which a plain text prefix
// test would allow.
bool isAtOrBelow(const std::filesystem::path& path, const std::filesystem::path& top) {
    auto p = path.begin();
    for (auto t = top.begin(); t != top.end(); ++t, ++p) {
        if (t->empty()) {
            continue;  // a trailing separator
        }
        if (p == path.end() || *p != *t) {
            return false;
        }
    }
    return true;
}

// The deepest mount point above `path` whose file system is `device`.
std::filesystem::path mountPointOf(const std::filesystem::path& path, dev_t device) {
    std::ifstream mountinfo("/proc/self/mountinfo");
    std::filesystem::path best;
    std::string line;
    while (std::getline(mountinfo, line)) {
        std::istringstream fields(line);
        std::string id, parent, majorMinor, root, mountPoint;
        if (!(fields >> id >> parent >> majorMinor >> root >> mountPoint)) {
            continue;
        }
        const std::filesystem::path mount = unescapeMountPath(mountPoint);
        struct stat info {};
        if (::stat(mount.c_str(), &info) != 0 || info.st_dev != device) {
            continue;
        }
        // Both candidates lie above the same path, so the longer one is the deeper. With >= a
        // later line wins over an equal earlier one.
        if (isAtOrBelow(path, mount) && mount.native().size() >= best.native().size()) {
            best = mount;
        }
    }
    return best.empty() ? std::filesystem::path("/") : best;
}

}  // namespace

FreeSpace StatvfsFreeSpace::freeSpace(const std::filesystem::path& path) {
    FreeSpace result;
    const std::filesystem::path existing = nearestExistingDirectory(path);
    struct statvfs space {};
    struct stat info {};
    if (existing.empty() || ::statvfs(existing.c_str(), &space) != 0 ||
        ::stat(existing.c_str(), &info) != 0) {
        return result;
    }
    result.known = true;
    // Widened before multiplying: 3,000,000 blocks of 4096 bytes make 12,288,000,000, more than 32
    // bits hold.
    result.availableBytes =
        static_cast<std::uint64_t>(space.f_bavail) * static_cast<std::uint64_t>(space.f_frsize);
    std::error_code error;
    // mountPointOf compares names, so links must be resolved first: a directory under /home that
    // links into /data belongs to the mount of /data.
    const std::filesystem::path real = std::filesystem::canonical(existing, error);
    result.mountPoint = mountPointOf(error ? existing : real, info.st_dev);
    return result;
}

}  // namespace platform
