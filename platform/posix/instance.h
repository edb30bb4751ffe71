#pragma once

#include <sys/types.h>
#include <filesystem>
#include <string>

namespace platform {

// A lock held for the life of the process: the program's "previous instance".
class InstanceLock {
public:
    // Tries to take the lock named `name` for this user. Check acquired(); when
    // it was not, heldElsewhere() tells whether another process holds it, and
    // failure() otherwise says why the lock could not be opened or taken.
    explicit InstanceLock(const std::string& name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    bool acquired() const { return fd_ >= 0; }
    bool heldElsewhere() const { return heldElsewhere_; }
    const std::string& failure() const { return failure_; }
    static std::filesystem::path lockPath(const std::string& name);
    // Whether some process holds the lock `name`, seen from the kernel's list of
    // locks (/proc/locks) without opening or taking it, so that the check cannot
    // turn away a program starting at the same moment. False when it cannot tell.
    static bool heldByAnyProcess(const std::string& name);

private:
    int fd_ = -1;
    bool heldElsewhere_ = false;
    std::string failure_;
};

// True when `pid` is a live process of this user whose program is `programName`.
bool isOwnProcess(pid_t pid, const std::string& programName);

// Sends the end-of-session request (SIGTERM) to `pid` if isOwnProcess(pid, name).
// Returns whether it was sent.
bool requestEndOfSession(pid_t pid, const std::string& programName);

}  // namespace platform
