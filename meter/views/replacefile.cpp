/*
 * Rewrites a log in one step: the path is first resolved through a link, the file found there
 * supplies the permission bits, and the atomic replacement then does the writing.
 */
#include "meter/views/replacefile.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/atomicfile.h"

namespace meter {

namespace {

// The file a write should replace: the target of a symbolic link, else `path`.
std::string resolvedTarget(const std::string& path) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
        return path;
    }
    char resolved[PATH_MAX];
    // The replacement ends in a rename, which would put a file in place of the link itself, so the
    // real path is needed.
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

}  // namespace

bool ReplaceLogFile(const std::string& path, const std::string& bytes, std::string* error) {
    const std::string target = resolvedTarget(path);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    // A rename over a device or pipe would leave an ordinary file in its place.
    if (exists && !S_ISREG(existing.st_mode)) {
        if (error) {
            *error = target + " is not a regular file";
        }
        return false;
    }
    int cause = 0;
    // The mask drops the file type bits: 0100644 becomes 0644.
    if (platform::ReplaceFileAtomically(target, bytes, exists ? existing.st_mode & 07777 : 0600,
                                        &cause)) {
        return true;
    }
    if (error) {
        *error = "cannot write " + target + ": " + std::strerror(cause);
    }
    return false;
}

}  // namespace meter
