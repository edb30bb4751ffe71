#include "meter/app/logplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/atomicfile.h"
#include "platform/fileio.h"

namespace meter {

namespace {

namespace fs = std::filesystem;

std::string errorText(int error) {
    return std::strerror(error);
}

// Creates `dir` and its missing parents, private to the user as the XDG base
// directory rules ask. Returns 0 or the errno of the failure.
int makeDirectories(const fs::path& dir) {
    struct stat info {};
    if (::stat(dir.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    }
    if (dir.has_parent_path() && dir.parent_path() != dir) {
        if (const int error = makeDirectories(dir.parent_path()); error != 0) {
            return error;
        }
    }
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

void syncDirectory(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Copies `from` to `to` (which must not exist yet) through a synced temporary
// file renamed into place. Returns 0 or the errno of the failure; `to` is then
// untouched.
int copyWhole(const fs::path& from, const fs::path& to, mode_t mode) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) {
        return errno;
    }
    platform::AtomicFile out(to, mode);
    int error = out.fd() < 0 ? out.error() : 0;
    char buffer[65536];
    while (error == 0) {
        const ssize_t n = platform::readSome(in, buffer, sizeof buffer);
        if (n < 0) {
            error = errno;
        } else if (n == 0) {
            break;
        } else if (!out.write(std::string_view(buffer, static_cast<std::size_t>(n)))) {
            error = out.error();
        }
    }
    ::close(in);
    if (error == 0 && !out.commit()) {
        error = out.error();
    }
    return error;
}

// Removes what a move killed half way left in the state folder: the temporary
// copies ".Kronodex.DAT.XXXXXX" of a copy across file systems. Only this meter,
// which holds the instance lock, writes them.
void removeLeftoverCopies(const fs::path& stateLog) {
    const std::string prefix = "." + stateLog.filename().string() + ".";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(stateLog.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
            entry.is_regular_file(ec) && !entry.is_symlink(ec)) {
            fs::remove(entry.path(), ec);
        }
    }
}

}  // namespace

void AdoptWorkingDirectoryLog(const fs::path& workingLog, const fs::path& stateLog,
                              const std::function<void(std::string_view)>& say) {
    if (const int error = makeDirectories(stateLog.parent_path()); error != 0) {
        say("cannot create the folder of the session log " + stateLog.parent_path().string() +
            ": " + errorText(error));
        return;
    }
    removeLeftoverCopies(stateLog);
    struct stat working {};
    if (::lstat(workingLog.c_str(), &working) != 0) {
        return;  // no log in the working directory: the usual case
    }
    const fs::path shownWorking = fs::absolute(workingLog);
    struct stat state {};
    if (::lstat(stateLog.c_str(), &state) == 0) {
        if (state.st_dev != working.st_dev || state.st_ino != working.st_ino) {
            say("the session log is " + stateLog.string() + "; " + shownWorking.string() +
                " is left as it is");
        }
        return;
    }
    if (!S_ISREG(working.st_mode)) {
        say(shownWorking.string() + " is not a regular file and is left as it is; the session " +
            "log is " + stateLog.string());
        return;
    }
    // One file system: a second name, then the old one removed, so the log has a
    // name at every moment and an existing log is never replaced.
    // The log in its place is private to the user, as a new one is.
    int error = ::link(workingLog.c_str(), stateLog.c_str()) == 0 ? 0 : errno;
    if (error == EXDEV || error == EPERM || error == EMLINK || error == ENOTSUP) {
        error = copyWhole(workingLog, stateLog, 0600);
    } else if (error == 0) {
        ::chmod(stateLog.c_str(), 0600);
        syncDirectory(stateLog.parent_path());
    }
    if (error != 0) {
        say("cannot move " + shownWorking.string() + " to " + stateLog.string() + ": " +
            errorText(error) + "; it is left as it is");
        return;
    }
    if (::unlink(workingLog.c_str()) != 0) {
        say("the session log was copied to " + stateLog.string() + ", but " +
            shownWorking.string() + " cannot be removed: " + errorText(errno));
        return;
    }
    syncDirectory(shownWorking.parent_path());
    say("the session log " + shownWorking.string() + " is moved to " + stateLog.string());
}

}  // namespace meter
