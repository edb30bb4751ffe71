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

#include "platform/profile.h"

namespace platform {

std::filesystem::path InstanceLock::lockPath(const std::string& name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        return std::filesystem::path(runtime) / (name + ".lock");
    }
    return profileDirectory() / (name + ".lock");
}

InstanceLock::InstanceLock(const std::string& name) {
    const auto path = lockPath(name);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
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
}

bool InstanceLock::heldByAnyProcess(const std::string& name) {
    struct stat info {};
    if (::stat(lockPath(name).c_str(), &info) != 0) {
        return false;
    }
    // "1: FLOCK  ADVISORY  WRITE 4711 00:1f:12345 0 EOF"; a waiter's line has "->".
    char file[64];
    std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, where;
        fields >> number >> kind >> mode >> access >> pid >> where;
        if (kind == "FLOCK" && where == file) {
            return true;
        }
    }
    return false;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

namespace {
std::string programOf(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    char buffer[4096];
    const ssize_t n = ::readlink((proc + "/exe").c_str(), buffer, sizeof buffer - 1);
    if (n > 0) {
        std::string_view exe(buffer, static_cast<std::size_t>(n));
        constexpr std::string_view deleted = " (deleted)";  // binary replaced since start
        if (exe.size() > deleted.size() && exe.substr(exe.size() - deleted.size()) == deleted) {
            exe.remove_suffix(deleted.size());
        }
        return std::filesystem::path(exe).filename().string();
    }
    return {};
}
}  // namespace

bool isOwnProcess(pid_t pid, const std::string& programName) {
    if (pid <= 0 || pid == ::getpid()) {
        return false;
    }
    struct stat info {};
    if (::stat(("/proc/" + std::to_string(pid)).c_str(), &info) != 0 || info.st_uid != ::getuid()) {
        return false;
    }
    return programOf(pid) == programName;
}

bool requestEndOfSession(pid_t pid, const std::string& programName) {
    return isOwnProcess(pid, programName) && ::kill(pid, SIGTERM) == 0;
}

}  // namespace platform
