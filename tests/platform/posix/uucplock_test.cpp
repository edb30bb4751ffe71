/*
 * Tests the lock files by which programs sharing a serial line keep out of each other's way: their
 * names, the two forms of owner id, and taking and releasing them. asciiLock and binaryLock write
 * the contents other programs would leave, and deadPid supplies an owner that cannot be alive. The
 * file tests work in a temporary directory, acquire a lock and then compare the file's contents,
 * because a lock that is held must be left exactly as found.
 */
#include "platform/posix/uucplock.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "tests/support/tempdir.h"

using platform::UucpLock;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// A process id no process can have: ids stay below pid_max.
pid_t deadPid() {
    // pid_max is itself one above the highest id handed out. If the file cannot be opened, the
    // value set below stays.
    std::ifstream in("/proc/sys/kernel/pid_max");
    pid_t max = 4194304;
    in >> max;
    return max;
}

std::string asciiLock(pid_t pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
    return text;
}

// The four bytes of a 32-bit integer in the machine's own byte order, without a newline.
std::string binaryLock(pid_t pid) {
    const std::int32_t value = pid;
    std::string bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

TEST(UucpLockName, FollowsTheDevicePathBelowDev) {
    EXPECT_EQ(UucpLock::fileNameFor("/dev/ttyS0"), "LCK..ttyS0");
    EXPECT_EQ(UucpLock::fileNameFor("/dev/ttyUSB1"), "LCK..ttyUSB1");
    // A slash below /dev becomes an underscore, so the lock stays a single file in the lock
    // directory.
    EXPECT_EQ(UucpLock::fileNameFor("/dev/pts/3"), "LCK..pts_3");
}

TEST(UucpLockOwner, ReadsAsciiAndBinaryForms) {
    struct Case {
        std::string bytes;
        std::optional<pid_t> owner;
    };
    // "1234" is four bytes long, just like the binary form, and must still be read as text. Blanks
    // around the number are allowed, but not inside it. 99999999999 does not fit a process id, and
    // three raw bytes are neither form, so both give no owner.
    const Case cases[] = {
        {"      1234\n", 1234},
        {"1234", 1234},
        {"  77  \r\n", 77},
        {binaryLock(54321), 54321},
        {"", std::nullopt},
        {"\n", std::nullopt},
        {"12 34\n", std::nullopt},
        {"pid=12\n", std::nullopt},
        {"99999999999\n", std::nullopt},
        {std::string("\x01\x02\x03", 3), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UucpLock::parseOwner(c.bytes), c.owner) << testing::PrintToString(c.bytes);
    }
}

class UucpLockFile : public testing::Test {
protected:
    std::filesystem::path lockFile() const { return dir.path() / "LCK..ttyS0"; }
    // Counts every entry, so a temporary file left over from creating the lock would show.
    std::size_t filesInDir() const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()));
    }
    testsupport::TempDir dir;
};

TEST_F(UucpLockFile, TakesAndReleasesItsOwnLock) {
    {
        UucpLock lock(dir.path(), "/dev/ttyS0");
        EXPECT_EQ(lock.acquire(), UucpLock::Result::kAcquired);
        EXPECT_EQ(readFile(lockFile()), asciiLock(::getpid()));
        EXPECT_EQ(filesInDir(), 1u) << "no temporary file is left";

        // The file now names this very process, and a second lock object must still be refused:
        // its own id counts as a live owner.
        UucpLock second(dir.path(), "/dev/ttyS0");
        EXPECT_EQ(second.acquire(), UucpLock::Result::kHeld);
        EXPECT_FALSE(second.held());
    }
    EXPECT_FALSE(std::filesystem::exists(lockFile())) << "the destructor releases";
}

TEST_F(UucpLockFile, LiveLocksOfOthersHoldStaleOnesDoNot) {
    struct Case {
        const char* name;
        std::string content;
        UucpLock::Result result;
    };
    // The parent is a process surely alive that is not this one, and process 1 exists but normally
    // belongs to root. Contents that name no owner count as held, since nothing shows that the
    // lock is stale. Id 0 names no process and counts as stale.
    const Case cases[] = {
        {"live, ascii", asciiLock(::getppid()), UucpLock::Result::kHeld},
        {"live, binary", binaryLock(::getppid()), UucpLock::Result::kHeld},
        {"live, process of another user", asciiLock(1), UucpLock::Result::kHeld},
        {"unreadable content", "garbage\n", UucpLock::Result::kHeld},
        {"stale, ascii", asciiLock(deadPid()), UucpLock::Result::kAcquired},
        {"stale, binary", binaryLock(deadPid()), UucpLock::Result::kAcquired},
        {"stale, pid 0", asciiLock(0), UucpLock::Result::kAcquired},
    };
    for (const Case& c : cases) {
        writeFile(lockFile(), c.content);
        {
            UucpLock lock(dir.path(), "/dev/ttyS0");
            EXPECT_EQ(lock.acquire(), c.result) << c.name;
            // A held lock must keep its contents byte for byte, while a stale one is replaced by
            // this process's own.
            const std::string expected =
                c.result == UucpLock::Result::kHeld ? c.content : asciiLock(::getpid());
            EXPECT_EQ(readFile(lockFile()), expected) << c.name;
        }
        // Refused locks leave the other owner's file in place, so it is cleared before the next
        // case. After an acquired one the file is already gone, and remove does not mind.
        std::filesystem::remove(lockFile());
    }
}

TEST_F(UucpLockFile, ReleaseLeavesAFileThatIsNoLongerOurs) {
    UucpLock lock(dir.path(), "/dev/ttyS0");
    ASSERT_EQ(lock.acquire(), UucpLock::Result::kAcquired);
    // Stands for another program taking over the file between acquire and release. Deleting by
    // name alone would take away that program's lock.
    writeFile(lockFile(), asciiLock(::getppid()));
    lock.release();
    EXPECT_EQ(readFile(lockFile()), asciiLock(::getppid()));
}

TEST_F(UucpLockFile, MissingDirectoryIsReportedAndNothingCreated) {
    UucpLock lock(dir.path() / "absent", "/dev/ttyS0");
    // Kept apart from kHeld, so a caller can tell a lock directory that is not there from a port
    // in use.
    EXPECT_EQ(lock.acquire(), UucpLock::Result::kUnavailable);
    EXPECT_FALSE(lock.held());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "absent"));
}

}  // namespace
