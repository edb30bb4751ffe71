// System information: /proc/meminfo's figures, version numbers of a release
// text, and the real system's answers.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/posix/linuxsysteminfo.h"
#include "tests/support/tempdir.h"

using namespace platform;

namespace {

TEST(SystemInfo, MemInfoGivesTotalAndAvailableInBytes) {
    const MemoryFigures figures = ParseMemInfo(
        "MemTotal:       16303412 kB\nMemFree:          901234 kB\n"
        "MemAvailable:   10642340 kB\nBuffers:          12345 kB\n");
    // The file's kB are units of 1024 bytes, hence the factor.
    EXPECT_EQ(figures.totalBytes, 16303412ull * 1024);
    EXPECT_EQ(figures.availableBytes, 10642340ull * 1024);
    // 10642340 of 16303412 is 65.27 percent, and the fraction is dropped.
    EXPECT_EQ(AvailablePercent(figures), 65);

    // No MemAvailable (old kernels), garbage, an absurd value: never a crash.
    EXPECT_EQ(ParseMemInfo("MemTotal: 1000 kB\n").availableBytes, 0u);
    EXPECT_EQ(ParseMemInfo("garbage\n\n:::\nMemAvailable\n").availableBytes, 0u);
    // The number is far beyond 64 bits, so it counts as no figure instead of wrapping to some
    // plausible one.
    EXPECT_EQ(ParseMemInfo("MemAvailable: 99999999999999999999999 kB").availableBytes, 0u);
    // With a total of 0 there is nothing to divide by; -1 stands for unknown.
    EXPECT_EQ(AvailablePercent({}), -1);
    // More available than total is capped at 100.
    EXPECT_EQ(AvailablePercent({100, 200}), 100);
    // Multiplying these figures by 100 first would overflow 64 bits. Half of the odd maximum is
    // rounded down, so the share lies just under 50 and gives 49.
    EXPECT_EQ(AvailablePercent({~0ull, ~0ull / 2}), 49);
}

TEST(SystemInfo, VersionNumbersAreTheFirstTwoOfTheRelease) {
    struct Case {
        const char* release;
        int major, minor;
    };
    // Each part is read as a whole number, so "5.10" has minor 10, and text after the second
    // number is ignored. A missing or non-numeric part is 0. In the last row the major number
    // exceeds an int and comes out as 99999, while the minor after it is still found.
    const Case cases[] = {{"6.1.0-13-amd64", 6, 1},
                          {"2.36", 2, 36},
                          {"5.10", 5, 10},
                          {"6", 6, 0},
                          {"", 0, 0},
                          {"x.y", 0, 0},
                          {"99999999999.1", 99999, 1}};
    for (const auto& c : cases) {
        const SoftwareVersion v = ParseVersionNumbers("Linux", c.release);
        EXPECT_EQ(v.name, "Linux");
        EXPECT_EQ(v.major, c.major) << c.release;
        EXPECT_EQ(v.minor, c.minor) << c.release;
    }
}

TEST(SystemInfo, TheRealSystemAnswers) {
    const LinuxSystemInfo system;
    EXPECT_GT(system.availableMemoryBytes(), 0u);
    EXPECT_GE(system.freeResourcesPercent(), 0);
    EXPECT_LE(system.freeResourcesPercent(), 100);
    EXPECT_EQ(system.kernel().name, "Linux");
    EXPECT_GE(system.kernel().major, 3);
    // These two lines hold only where the tests are built against glibc 2.
    EXPECT_EQ(system.cLibrary().name, "glibc");
    EXPECT_EQ(system.cLibrary().major, 2);
    const std::string program = system.programFile();
    // Ties the test to the executable's file name, so renaming the test program means changing it
    // here.
    EXPECT_EQ(program.substr(program.rfind('/') + 1), "platform_posix_tests");
}

// A meter runs for months: when an upgrade replaces its file meanwhile, the
// program file must still be the one that runs (the About box reads its version).
TEST(SystemInfo, ProgramFileIsTheRunningProgramAfterAnUpgradeReplacedIt) {
    // The same test body runs in two processes; this variable tells the started copy that it is
    // the one to be replaced.
    constexpr const char* kChildMark = "KX_TEST_REPLACED_PROGRAM";
    if (std::getenv(kChildMark)) {
        // The copy: an upgrade puts a new file where it was started from.
        const std::filesystem::path started = std::filesystem::read_symlink("/proc/self/exe");
        // Linux refuses to write to a file that is being executed, so the name is removed first.
        // The running process keeps the old contents alive, and the new file gets an inode of its
        // own.
        std::filesystem::remove(started);
        testsupport::writeFile(started, "not this program");
        std::ifstream program(LinuxSystemInfo().programFile(), std::ios::binary);
        char magic[4] = {};
        program.read(magic, sizeof magic);
        // The first four bytes of an ELF binary; the replacement would give "not " instead. The
        // literal is split because E is a hex digit and would be drawn into the \x7f escape.
        EXPECT_EQ(std::string(magic, sizeof magic),
                  "\x7f"
                  "ELF");
        return;
    }
    testsupport::TempDir dir;
    const std::filesystem::path copy = dir.path() / "copy_of_tests";
    std::filesystem::copy_file("/proc/self/exe", copy);
    // Must match this test's name, or the copy would not run the check above.
    std::string filter =
        "--gtest_filter=SystemInfo.ProgramFileIsTheRunningProgramAfterAnUpgradeReplacedIt";
    char* argv[] = {const_cast<char*>(copy.c_str()), filter.data(), nullptr};
    std::vector<char*> env;
    // The child gets this process's environment plus the mark. Only pointers are stored, so mark
    // must live until the spawn, and the null ends the list.
    for (char** e = environ; *e; ++e) {
        env.push_back(*e);
    }
    std::string mark = std::string(kChildMark) + "=1";
    env.push_back(mark.data());
    env.push_back(nullptr);
    pid_t child = -1;
    ASSERT_EQ(::posix_spawn(&child, copy.c_str(), nullptr, nullptr, argv, env.data()), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // A failed expectation in the child makes its test run exit non-zero, which is how it shows up
    // here.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
