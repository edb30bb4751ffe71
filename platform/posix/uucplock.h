#pragma once

#include <sys/types.h>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A UUCP lock file for a serial device, the convention pppd, minicom and other
// dialers honour: <lock directory>/LCK..<device name> holds the owner's process
// id. A lock whose process is gone is stale and does not count.
class UucpLock {
public:
    enum class Result {
        kAcquired,     // the lock file is ours
        kHeld,         // a live process (possibly this one) holds the device
        kUnavailable,  // the lock directory cannot be used; no lock was taken
    };

    UucpLock(std::filesystem::path lockDirectory, const std::string& device);
    ~UucpLock();  // releases the lock if held
    UucpLock(const UucpLock&) = delete;
    UucpLock& operator=(const UucpLock&) = delete;

    // Takes the lock: removes a stale lock, then creates ours atomically (a
    // temporary file linked into place), so two takers never both succeed.
    Result acquire();
    // Removes the lock file if it is ours.
    void release();
    bool held() const { return held_; }
    const std::filesystem::path& path() const { return path_; }

    // The lock file's name for `device`: the path below /dev with '/' turned into
    // '_' ("/dev/ttyS0" -> "LCK..ttyS0", "/dev/pts/3" -> "LCK..pts_3").
    static std::string fileNameFor(const std::string& device);
    // The owner recorded in lock-file bytes: ASCII decimal (blanks around it and a
    // final newline allowed) or a 4-byte binary pid. nullopt when neither.
    static std::optional<pid_t> parseOwner(std::string_view bytes);
    // True when the lock file at `path` names a live process. An unreadable or
    // unparsable file counts as live: it may be one another program is writing.
    static bool isLive(const std::filesystem::path& path);

private:
    enum class Existing { kNone, kLive, kStale };
    Existing inspect() const;
    bool createLinked();

    std::filesystem::path directory_;
    std::filesystem::path path_;
    bool held_ = false;
};

}  // namespace platform
