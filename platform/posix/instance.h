#pragma once

#include <sys/types.h>
#include <filesystem>
#include <string>

namespace platform {

// A lock held for the life of the process: the program's "previous instance".
class InstanceLock {
public:
    // Tries to take the lock named `name` for this user. Check acquired().
    explicit InstanceLock(const std::string& name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    bool acquired() const { return fd_ >= 0; }
    static std::filesystem::path lockPath(const std::string& name);

private:
    int fd_ = -1;
};

// True when `pid` is a live process of this user whose program is `programName`.
bool isOwnProcess(pid_t pid, const std::string& programName);

// Sends the end-of-session request (SIGTERM) to `pid` if isOwnProcess(pid, name).
// Returns whether it was sent.
bool requestEndOfSession(pid_t pid, const std::string& programName);

}  // namespace platform
