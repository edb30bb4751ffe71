// Replacing the log as a whole.
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "meter/views/replacefile.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// Counts the entries directly inside dir, without descending. The empty braces become a
// default-constructed directory_iterator, which is the end of the range, and a subdirectory counts
// as one entry.
std::size_t FilesIn(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

TEST(ReplaceFile, WritesTheBytesKeepsTheModeAndLeavesNoTemporaryFile) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "Kronodex.DAT";
    testsupport::writeFile(file, "old");
    // 0640 differs from the 0600 expected of a newly created log, so a replacement that forgets to
    // carry the old mode over fails here.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::string error;
    // The length is given explicitly: three letters, CR, LF and the byte A9 make 6. That last byte
    // is not valid UTF-8 on its own, so a text conversion on the way would show.
    ASSERT_TRUE(meter::ReplaceLogFile(file, std::string("new\r\n\xA9", 6), &error)) << error;
    EXPECT_EQ(testsupport::readFile(file), std::string("new\r\n\xA9", 6));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A temporary file left beside the log would make this 2.
    EXPECT_EQ(FilesIn(dir.path()), 1u);
}

// The session log tells when the user was online: a log the viewer creates (the
// old one was removed while it was open) is private, as the settings file is.
TEST(ReplaceFile, ANewLogIsPrivateToTheUser) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "Kronodex.DAT";
    // With the mask at 0 nothing is taken away from the requested mode, so 0600 has to come from
    // the function itself. The mask belongs to the whole process and is put back before
    // ASSERT_TRUE, which returns on failure.
    const mode_t before = ::umask(0);
    const bool written = meter::ReplaceLogFile(file, "new", nullptr);
    ::umask(before);
    ASSERT_TRUE(written);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(ReplaceFile, WritesThroughASymbolicLink) {
    testsupport::TempDir dir;
    fs::create_directory(dir.path() / "logs");
    testsupport::writeFile(dir.path() / "logs" / "real.DAT", "old");
    // A relative target is resolved from the link's own directory, so this reaches logs/real.DAT
    // inside the temporary directory.
    fs::create_symlink("logs/real.DAT", dir.path() / "Kronodex.DAT");
    ASSERT_TRUE(meter::ReplaceLogFile(dir.path() / "Kronodex.DAT", "new", nullptr));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "Kronodex.DAT"));
    EXPECT_EQ(testsupport::readFile(dir.path() / "logs" / "real.DAT"), "new");
}

TEST(ReplaceFile, RefusesWhatIsNotARegularFileAndLeavesItAlone) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "Kronodex.DAT";
    fs::create_directory(file);
    std::string error;
    EXPECT_FALSE(meter::ReplaceLogFile(file, "new", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_EQ(FilesIn(dir.path()), 1u);
}

}  // namespace
