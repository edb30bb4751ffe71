/*
 * Claims a serial device for this process by means of a lock file. acquire judges any file already
 * there, unlinks a stale one and has createLinked put ours in place; release deletes the file only
 * while it still names this process. The helpers report the cause of a failure through errno, so
 * no other call may come between a failure and the test of errno. held_ records whether release
 * has anything to do.
 */
#include "platform/posix/uucplock.h"

#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/diagnostics.h"

namespace platform {

namespace {

// Shared by all locks in the process: with the process id it gives each temporary file its own
// name, even when several threads take locks at once.
std::atomic<unsigned> tempCounter{0};

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// "      1234\n" gives 1234, while "12a" and a text without digits give nullopt.
std::optional<pid_t> parseAscii(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t')) {
        ++i;
    }
    const std::size_t digitsStart = i;
    std::int64_t value = 0;
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') {
        value = value * 10 + (bytes[i] - '0');
        // Checked after each digit: value was at most INT32_MAX before, so the step stays near 21
        // billion, far within 64 bits.
        if (value > INT32_MAX) {
            return std::nullopt;
        }
        ++i;
    }
    if (i == digitsStart) {
        return std::nullopt;
    }
    for (; i < bytes.size(); ++i) {
        if (!isBlank(bytes[i])) {
            return std::nullopt;
        }
    }
    return static_cast<pid_t>(value);
}

bool processAlive(pid_t pid) {
    // kill takes 0 and negative numbers as process groups, so such an owner could wrongly appear
    // alive.
    if (pid <= 0) {
        return false;
    }
    // EPERM: the process exists but belongs to another user (a dialer run as root).
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Reads a small file whole; false when it cannot be opened (errno tells why).
bool readSmallFile(const std::filesystem::path& path, std::string& out) {
    // With O_NOFOLLOW a symbolic link in the lock's place fails to open, with an error other than
    // ENOENT, so isLive counts it as live.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // close may change errno, and isLive decides by it.
    const int readErrno = errno;
    ::close(fd);
    if (n < 0) {
        errno = readErrno;
        return false;
    }
    out.assign(buffer, static_cast<std::size_t>(n));
    return true;
}

}  // namespace

UucpLock::UucpLock(std::filesystem::path lockDirectory, const std::string& device)
    : directory_(std::move(lockDirectory)), path_(directory_ / fileNameFor(device)) {}

UucpLock::~UucpLock() {
    release();
}

std::string UucpLock::fileNameFor(const std::string& device) {
    std::string name = device;
    constexpr std::string_view devPrefix = "/dev/";
    if (name.starts_with(devPrefix)) {
        name.erase(0, devPrefix.size());
    }
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    return "LCK.." + name;
}

std::optional<pid_t> UucpLock::parseOwner(std::string_view bytes) {
    if (auto ascii = parseAscii(bytes)) {
        return ascii;
    }
    // Tried only after the text form, because "123\n" is also four bytes long. The number is taken
    // in this machine's byte order.
    if (bytes.size() == sizeof(std::int32_t)) {
        std::int32_t binary = 0;
        std::memcpy(&binary, bytes.data(), sizeof binary);
        return static_cast<pid_t>(binary);
    }
    return std::nullopt;
}

bool UucpLock::isLive(const std::filesystem::path& path) {
    std::string bytes;
    if (!readSmallFile(path, bytes)) {
        // ENOENT means the file vanished after inspect saw it, so there is no lock any more. Any
        // other failure leaves the owner unknown.
        return errno != ENOENT;
    }
    const auto owner = parseOwner(bytes);
    return !owner || processAlive(*owner);
}

UucpLock::Existing UucpLock::inspect() const {
    std::error_code ec;
    // symlink_status looks at the name itself, so a link whose target is missing still counts as
    // existing, as it does for link() in createLinked.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path_, ec))) {
        return Existing::kNone;
    }
    return isLive(path_) ? Existing::kLive : Existing::kStale;
}

// The process id is written to a temporary file first, and link() then gives it the lock's name,
// failing if that name exists. Other programs thus never find our lock empty or half written.
bool UucpLock::createLinked() {
    const std::filesystem::path temp =
        directory_ / ("LTMP." + std::to_string(::getpid()) + "." + std::to_string(tempCounter++));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
    const bool written = ::write(fd, text, static_cast<std::size_t>(length)) == length;
    ::close(fd);
    // A short write need not set errno, so EIO stands for it and acquire answers kUnavailable.
    int linkErrno = EIO;
    const bool linked = written && ::link(temp.c_str(), path_.c_str()) == 0;
    if (written && !linked) {
        linkErrno = errno;
    }
    ::unlink(temp.c_str());
    // Set last, because the unlink above may change errno.
    errno = linked ? 0 : linkErrno;
    return linked;
}

UucpLock::Result UucpLock::acquire() {
    if (held_) {
        return Result::kAcquired;
    }
    // A few rounds: another program may create or remove its lock between our steps.
    for (int round = 0; round < 3; ++round) {
        switch (inspect()) {
            case Existing::kLive:
                return Result::kHeld;
            case Existing::kStale:
                ::unlink(path_.c_str());
                break;
            case Existing::kNone:
                break;
        }
        if (createLinked()) {
            held_ = true;
            return Result::kAcquired;
        }
        // EEXIST means another program took the name after inspect, so the next round judges its
        // file. Other errors, such as a missing directory, end the attempt.
        if (errno != EEXIST) {
            return Result::kUnavailable;
        }
    }
    return Result::kHeld;
}

void UucpLock::release() {
    if (!held_) {
        return;
    }
    // Cleared before the file is touched, so a later call, such as the destructor's, does nothing
    // even if removal fails.
    held_ = false;
    std::string bytes;
    // Remove only our own file: never one another program put there after ours.
    if (readSmallFile(path_, bytes) && parseOwner(bytes) == ::getpid() &&
        ::unlink(path_.c_str()) != 0 && errno != ENOENT) {
        // Left behind it names a process that has ended, which others treat as
        // no lock; still, say so rather than leave it unnoticed.
        ReportFailure("cannot remove the lock file " + path_.string() + ": " +
                      std::strerror(errno));
    }
}

}  // namespace platform
