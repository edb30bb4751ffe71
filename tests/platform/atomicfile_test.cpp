// A save that is abandoned or fails leaves nothing behind: no temporary file
// beside the target and no descriptor held open (which would keep the unlinked
// temporary's space, and after enough saves run out of descriptors).
#include "platform/atomicfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/tempdir.h"

namespace {

// Counts open descriptors and directory entries around repeated saves that never reach the target,
// and compares the counts afterwards. Each case builds an AtomicFile inside its function, so its
// destructor has run before anything is counted. The directory iterator may hold a descriptor of
// its own while counting, which cancels out because both counts are taken the same way.
std::size_t openDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++n;
    }
    return n;
}

std::size_t namesIn(const std::filesystem::path& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) {
        ++n;
    }
    return n;
}

TEST(AtomicFile, AnAbandonedOrFailedSaveHoldsNothing) {
    testsupport::TempDir dir;
    const auto target = dir.path() / "Kronodex.ini";
    testsupport::writeFile(target, "[Old]\n");
    // Taken once, as no case may replace the target.
    const platform::FileVersion old = platform::FileVersion::at(target);
    struct Case {
        const char* what;
        std::function<void()> save;
    };
    const Case cases[] = {
        {"abandoned after a write",
         [&] {
             platform::AtomicFile file(target, 0600);
             ASSERT_GE(file.fd(), 0);
             ASSERT_TRUE(file.write("[New]\n"));
         }},
        {"refused over a version saved since",
         [&] {
             platform::AtomicFile file(target, 0600);
             ASSERT_TRUE(file.write("[New]\n"));
             // One byte more than the real size makes the expected version differ from the file on
             // disk, so the commit must refuse.
             platform::FileVersion other = old;
             other.size += 1;
             EXPECT_EQ(file.commitOver(other), platform::AtomicFile::Outcome::TargetChanged);
         }},
        {"in a folder that is gone",
         [&] {
             // The folder is never created, so opening fails; commit() must then report failure
             // too.
             platform::AtomicFile file(dir.path() / "gone" / "Kronodex.ini", 0600);
             EXPECT_LT(file.fd(), 0);
             EXPECT_NE(file.error(), 0);
             EXPECT_FALSE(file.commit());
         }},
    };
    for (const Case& c : cases) {
        const std::size_t descriptors = openDescriptors();
        // Repeating the save makes a leak add up: one descriptor lost per save shows as three.
        for (int i = 0; i < 3; ++i) {
            c.save();
        }
        EXPECT_EQ(openDescriptors(), descriptors) << c.what;
        EXPECT_EQ(namesIn(dir.path()), 1u) << c.what << ": a temporary file was left";
        EXPECT_EQ(testsupport::readFile(target), "[Old]\n") << c.what;
    }
}

}  // namespace
