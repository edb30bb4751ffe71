// Version information read through the built VER.DLL, and nothing without it.
#include "platform/posix/versionlibraryreader.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/posix/library.h"
#include "tests/support/tempdir.h"

namespace {

#if defined(KRONODEX_BINARY) && defined(KRONODEX_VERSION_LIBRARY_DIR)
class VersionLibraryReaderTest : public testing::Test {
protected:
    // The directory set here outlives the fixture object, so TearDown clears it again and the next
    // test starts without it.
    void SetUp() override { platform::setProgramDirectory(KRONODEX_VERSION_LIBRARY_DIR); }
    void TearDown() override { platform::setProgramDirectory({}); }
    const platform::VersionLibraryReader reader;
};

TEST_F(VersionLibraryReaderTest, ReadsTheProgramsTextsAndNothingFromOtherFiles) {
    const auto texts = reader.read(KRONODEX_BINARY);
    ASSERT_TRUE(texts.has_value());
    EXPECT_EQ(texts->fileVersion, "2.1d");
    EXPECT_EQ(texts->companyName, "Kronodex developers");

    const auto dir = testsupport::runRoot();
    testsupport::writeFile(dir / "empty", "");
    // The running test program, an empty file, a missing path and an empty name must each give an
    // empty optional, not a result with empty texts.
    for (const std::string& file : {std::string("/proc/self/exe"), (dir / "empty").string(),
                                    (dir / "missing").string(), std::string()}) {
        EXPECT_FALSE(reader.read(file).has_value()) << file;
    }
}

TEST_F(VersionLibraryReaderTest, WithoutTheVersionLibraryGivesNothing) {
    // The tests' own directory holds no VER.DLL, nor does the private home.
    platform::setProgramDirectory(testsupport::runRoot());
    // The same binary gives its texts in the test above, so the empty result here comes from the
    // directory that replaced the one SetUp chose.
    EXPECT_FALSE(reader.read(KRONODEX_BINARY).has_value());
}
#endif

}  // namespace
