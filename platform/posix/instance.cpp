#include "platform/posix/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/diagnostics.h"
#include "platform/instanceprobe.h"
#include "platform/profile.h"

namespace platform {

namespace {

// Creates `dir` and its missing parents, each private to the user: a runtime
// folder the meter has to make holds its lock, as the XDG rules want it (0700).
void makePrivateDirectories(const std::filesystem::path& dir) {
    struct stat info {};
    if (::stat(dir.c_str(), &info) == 0) {
        return;
    }
    if (dir.has_parent_path() && dir.parent_path() != dir) {
        makePrivateDirectories(dir.parent_path());
    }
    ::mkdir(dir.c_str(), 0700);
}

}  // namespace

std::filesystem::path InstanceLock::lockPath(const std::string& name) {
    return InstanceLockPath(name);
}

InstanceLock::InstanceLock(const std::string& name) {
    const auto path = lockPath(name);
    makePrivateDirectories(path.parent_path());
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        failure_ = "cannot open the lock file " + path.string() + ": " + std::strerror(errno);
        return;
    }
    // flock is released by the kernel when the process ends, however it ends,
    // so a crashed meter never blocks the next start.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            heldElsewhere_ = true;
        } else {
            failure_ = "cannot lock " + path.string() + ": " + std::strerror(errno);
        }
        ::close(fd);
        return;
    }
    fd_ = fd;
    // Only the holder writes, and only while it holds the lock: the id in the file
    // names the holder, or a process that ended (which lockHolder sees through).
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        ReportFailure("cannot record the process in " + path.string() + ": " +
                      std::strerror(errno) + "; `quit` will not find this one");
    }
}

bool InstanceLock::heldByAnyProcess(const std::string& name) {
    return InstanceLockHeld(name);
}

void InstanceLock::alsoLockFolderOf(const std::filesystem::path& file) {
    if (fd_ < 0) {
        return;
    }
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::weakly_canonical(file, ec);
    const std::filesystem::path folder = (ec ? file : real).parent_path();
    makePrivateDirectories(folder);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;  // nothing to tell another meter by: the runtime lock alone holds
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            heldElsewhere_ = true;  // a meter on the same file, reached another way
            ::close(fd_);
            fd_ = -1;
        }
        ::close(fd);
        return;
    }
    folderFd_ = fd;
}

InstanceLock::~InstanceLock() {
    if (folderFd_ >= 0) {
        ::close(folderFd_);
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

namespace {
std::string programOf(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    char buffer[4096];
    // readlink adds no terminating zero, so the name is built from the returned length.
    const ssize_t n = ::readlink((proc + "/exe").c_str(), buffer, sizeof buffer - 1);
    if (n > 0) {
        std::string_view exe(buffer, static_cast<std::size_t>(n));
        constexpr std::string_view deleted = " (deleted)";  // binary replaced since start
        // The kernel appends this suffix to the link, so "/opt/meter (deleted)" still yields
        // "meter" and a program replaced during an update is still recognised.
        if (exe.size() > deleted.size() && exe.substr(exe.size() - deleted.size()) == deleted) {
            exe.remove_suffix(deleted.size());
        }
        return std::filesystem::path(exe).filename().string();
    }
    return {};
}
}  // namespace

bool isOwnProcess(pid_t pid, const std::string& programName) {
    // Zero and negative numbers must not get through: kill would take them as process groups or as
    // every process it may signal. The caller's own id is refused too, so a process never finds or
    // signals itself here.
    if (pid <= 0 || pid == ::getpid()) {
        return false;
    }
    struct stat info {};
    if (::stat(("/proc/" + std::to_string(pid)).c_str(), &info) != 0 || info.st_uid != ::getuid()) {
        return false;
    }
    return programOf(pid) == programName;
}

bool holdsLockFile(pid_t pid, const std::string& name) {
    struct stat lock {};
    if (pid <= 0 || ::stat(InstanceLock::lockPath(name).c_str(), &lock) != 0) {
        return false;
    }
    std::error_code ec;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    // An ended process or an unreadable fd directory sets ec, which ends the loop with false. stat
    // follows each link to the open file, so device and inode are compared, not path names.
    for (std::filesystem::directory_iterator it(fds, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat open {};
        if (::stat(it->path().c_str(), &open) == 0 && open.st_dev == lock.st_dev &&
            open.st_ino == lock.st_ino) {
            return true;
        }
    }
    return false;
}

pid_t lockHolder(const std::string& name, const std::string& programName) {
    // Without blocking: a FIFO in the lock's place must not hold the caller up.
    const int fd =
        ::open(InstanceLock::lockPath(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return 0;
    }
    char text[24] = {};
    struct stat info {};
    // Only a regular file is read. At most 23 bytes are taken, so the zeroed last byte ends the
    // text for strtoll.
    const ssize_t n =
        ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? ::read(fd, text, sizeof text - 1) : -1;
    ::close(fd);
    if (n <= 0) {
        return 0;
    }
    char* end = nullptr;
    const long long pid = std::strtoll(text, &end, 10);
    // The number must be followed directly by the newline the constructor writes, so an incomplete
    // "47" of "4711\n" is refused. The upper bound keeps the value within a 32-bit pid_t before
    // the cast.
    if (end == text || *end != '\n' || pid <= 0 || pid > 0x7FFFFFFF) {
        return 0;
    }
    const auto holder = static_cast<pid_t>(pid);
    return isOwnProcess(holder, programName) && holdsLockFile(holder, name) ? holder : 0;
}

// The process is checked again right before the signal, since an id obtained earlier may by now
// belong to another program.
bool requestEndOfSession(pid_t pid, const std::string& programName) {
    return isOwnProcess(pid, programName) && ::kill(pid, SIGTERM) == 0;
}

bool requestControlPanel(pid_t pid, const std::string& programName) {
    return isOwnProcess(pid, programName) && ::kill(pid, SIGUSR1) == 0;
}

}  // namespace platform
