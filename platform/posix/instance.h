#pragma once

#include <sys/types.h>
#include <filesystem>
#include <string>

namespace platform {

// A lock held for the life of the process: the program's "previous instance".
// The holder writes its process id into the lock file, so that a later start can
// find the very process that holds it (see lockHolder). A runtime folder the lock
// has to create is made private to the user (0700).
class InstanceLock {
public:
    // Tries to take the lock named `name` for this user. Check acquired(); when
    // it was not, heldElsewhere() tells whether another process holds it, and
    // failure() otherwise says why the lock could not be opened or taken.
    explicit InstanceLock(const std::string& name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Once acquired: holds as well a lock of the folder that `file` really lives
    // in (its links resolved), so that a second program on the same file reached
    // through other paths (another home, another runtime folder, a linked file)
    // is refused too: then acquired() is false and heldElsewhere() true.
    void alsoLockFolderOf(const std::filesystem::path& file);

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
    int folderFd_ = -1;
    bool heldElsewhere_ = false;
    std::string failure_;
};

// The process that holds the lock named `name`: the id its holder wrote into the
// lock file, when that is a live process of this user, of the program
// `programName`, that has this very lock file open. 0 when there is none (no lock
// file, no id in it, or a stale id: the holder ended, or the number now belongs to
// another process). Never takes the lock, so it never stands in a start's way.
pid_t lockHolder(const std::string& name, const std::string& programName);

// True when `pid` still has the lock file named `name` open (it holds the lock, or
// is about to); false once it has ended.
bool holdsLockFile(pid_t pid, const std::string& name);

// True when `pid` is a live process of this user whose program is `programName`.
bool isOwnProcess(pid_t pid, const std::string& programName);

// Sends the end-of-session request (SIGTERM) to `pid` if isOwnProcess(pid, name).
// Returns whether it was sent.
bool requestEndOfSession(pid_t pid, const std::string& programName);

}  // namespace platform
