#include "platform/posix/instance.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <fstream>

using platform::InstanceLock;

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstEnds) {
    auto first = std::make_unique<InstanceLock>("locktest");
    ASSERT_TRUE(first->acquired());
    // A lock taken in another process must fail while this one holds it.
    const pid_t child = ::fork();
    if (child == 0) {
        InstanceLock second("locktest");
        ::_exit(!second.acquired() && second.heldElsewhere() && second.failure().empty() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    first.reset();
    EXPECT_TRUE(InstanceLock("locktest").acquired());
}

// Seen from outside without being taken: held while a process holds it, also one
// that is not this process, and free again once it ends.
TEST(InstanceLock, AHolderIsSeenWithoutTakingTheLock) {
    EXPECT_FALSE(InstanceLock::heldByAnyProcess("seenlock"));  // no lock file yet
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        InstanceLock held("seenlock");
        char byte = held.acquired() ? 'y' : 'n';
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(release[0], &byte, 1);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    EXPECT_TRUE(InstanceLock::heldByAnyProcess("seenlock"));
    EXPECT_FALSE(InstanceLock::heldByAnyProcess("otherlock"));
    (void)!::write(release[1], &byte, 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_FALSE(InstanceLock::heldByAnyProcess("seenlock"));
    // The check took nothing: the lock is there to be taken.
    EXPECT_TRUE(InstanceLock("seenlock").acquired());
    for (int fd : {ready[0], ready[1], release[0], release[1]}) {
        ::close(fd);
    }
}

TEST(InstanceLock, ALockThatCannotBeOpenedOrTakenIsAFailureNotAnotherHolder) {
    const auto path = InstanceLock::lockPath("brokenlock");
    struct Case {
        const char* name;
        void (*prepare)(const std::filesystem::path&);
        bool asRootToo;  // root opens files whatever their mode
    };
    const Case cases[] = {
        {"a directory in its place", [](const auto& p) { std::filesystem::create_directory(p); },
         true},
        {"a file this user may not open",
         [](const auto& p) {
             std::ofstream(p).put('x');
             std::filesystem::permissions(p, std::filesystem::perms::none);
         },
         false},
    };
    for (const auto& c : cases) {
        if (!c.asRootToo && ::geteuid() == 0) {
            continue;
        }
        c.prepare(path);
        InstanceLock lock("brokenlock");
        EXPECT_FALSE(lock.acquired()) << c.name;
        EXPECT_FALSE(lock.heldElsewhere()) << c.name;
        EXPECT_NE(lock.failure().find(path.string()), std::string::npos) << c.name;
        std::filesystem::remove_all(path);
    }
}

TEST(OwnProcess, OnlyALiveProcessOfTheNamedProgramCounts) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    // The child runs this test program, not "kronodex": it must not be signalled.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    EXPECT_FALSE(platform::isOwnProcess(child, "kronodex"));
    EXPECT_FALSE(platform::requestEndOfSession(child, "kronodex"));
    EXPECT_TRUE(platform::isOwnProcess(child, self));
    EXPECT_FALSE(platform::isOwnProcess(::getpid(), self));  // never ourselves
    EXPECT_FALSE(platform::isOwnProcess(0, self));
    EXPECT_FALSE(platform::isOwnProcess(1, "kronodex"));
    EXPECT_TRUE(platform::requestEndOfSession(child, self));
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_FALSE(platform::isOwnProcess(child, self));  // gone
}

// The holder is found through the id it wrote into the lock file; an id that
// names no holder (ended, or a process of the same program without the lock)
// finds none.
TEST(InstanceLock, TheHolderIsFoundThroughTheLockOnly) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    const auto path = InstanceLock::lockPath("holdertest");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        InstanceLock lock("holdertest");
        const char byte = lock.acquired() ? 1 : 0;
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &byte, 1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 1);
    EXPECT_EQ(platform::lockHolder("holdertest", self), holder);
    EXPECT_EQ(platform::lockHolder("holdertest", "kronodex"), 0);  // not that program
    EXPECT_TRUE(platform::holdsLockFile(holder, "holdertest"));

    // A process of the same program that has not the lock open is no holder.
    const pid_t bystander = ::fork();
    if (bystander == 0) {
        ::pause();
        ::_exit(0);
    }
    std::ofstream(path) << bystander << "\n";
    EXPECT_EQ(platform::lockHolder("holdertest", self), 0);
    std::ofstream(path) << "garbage\n";
    EXPECT_EQ(platform::lockHolder("holdertest", self), 0);
    std::ofstream(path) << holder << "\n";
    EXPECT_EQ(platform::lockHolder("holdertest", self), holder);

    for (const pid_t child : {holder, bystander}) {
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    EXPECT_FALSE(platform::holdsLockFile(holder, "holdertest"));
    EXPECT_EQ(platform::lockHolder("holdertest", self), 0);  // ended
    ::close(ready[0]);
    ::close(ready[1]);
}
