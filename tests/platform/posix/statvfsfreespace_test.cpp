// The free space and the mount point the installer names, on file systems made
// for the test in a mount namespace of its own (so nothing outlives the test):
// a tmpfs with a bind mount of one of its folders, and a small ext4 with
// blocks reserved for root.
#include "platform/posix/statvfsfreespace.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/tempdir.h"

namespace {

// The mounts below go to a namespace of this test process only.
bool privateMounts() {
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// What `df` says an unprivileged user may write at `path`, in bytes.
long long dfAvailable(const std::filesystem::path& path) {
    const std::string command = "df -B1 --output=avail '" + path.string() + "' | tail -n 1";
    long long bytes = -1;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        if (std::fscanf(pipe, "%lld", &bytes) != 1) {
            bytes = -1;
        }
        ::pclose(pipe);
    }
    return bytes;
}

TEST(StatvfsFreeSpace, NamesTheMountThePathIsUnderAndWhatAUserMayWrite) {
    if (!privateMounts()) {
        GTEST_SKIP() << "no mount namespace here (needs CAP_SYS_ADMIN)";
    }
    testsupport::TempDir dir;
    const auto a = dir.path() / "a";
    const auto b = dir.path() / "b";
    const auto e = dir.path() / "e";
    for (const auto& p : {a, b, e}) {
        std::filesystem::create_directory(p);
    }
    ASSERT_EQ(::mount("kxtmp", a.c_str(), "tmpfs", 0, "size=4m"), 0);
    std::filesystem::create_directories(a / "sub" / "deeper");
    // The same file system seen a second time: a bind mount of one of its folders.
    ASSERT_EQ(::mount((a / "sub").c_str(), b.c_str(), nullptr, MS_BIND, nullptr), 0);

    platform::StatvfsFreeSpace source;
    struct Case {
        std::filesystem::path path;
        std::filesystem::path mount;
    };
    const Case cases[] = {
        {a / "sub" / "deeper", a},
        {a / "not" / "yet", a},  // the nearest existing folder decides
        {b / "deeper", b},       // not the tmpfs's other mount
        {b / "new" / "dest", b},
        {dir.path() / "x", "/"},  // below no mount of the test's: some mount of the host
    };
    for (const Case& c : cases) {
        const platform::FreeSpace space = source.freeSpace(c.path);
        ASSERT_TRUE(space.known) << c.path;
        if (c.mount == "/") {
            EXPECT_NE(space.mountPoint, a) << c.path;
            EXPECT_NE(space.mountPoint, b) << c.path;
        } else {
            EXPECT_EQ(space.mountPoint, c.mount) << c.path;
        }
    }

    // An ext4 with 40 % of its blocks kept for root: they are not the user's.
    const auto image = dir.path() / "ext4.img";
    const std::string make = "truncate -s 8M '" + image.string() + "' && mkfs.ext4 -q -m 40 '" +
                             image.string() + "' && mount -o loop '" + image.string() + "' '" +
                             e.string() + "'";
    if (std::system(make.c_str()) != 0) {
        GTEST_SKIP() << "no loop device to mount an ext4 image on";
    }
    const platform::FreeSpace space = source.freeSpace(e / "dest");
    const long long userBytes = dfAvailable(e);
    ::umount2(e.c_str(), MNT_DETACH);
    ASSERT_TRUE(space.known);
    EXPECT_EQ(space.mountPoint, e);
    EXPECT_EQ(static_cast<long long>(space.availableBytes), userBytes)
        << "without the blocks reserved for root";
}

}  // namespace
