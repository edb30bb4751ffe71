#include "setup/driver/bindversionlibrary.h"

#include "platform/posix/library.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/setup/support/scopedenv.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;
using setup::BindVersionLibrary;
using setup::versionEntryPoints;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

const fs::path kBin = KX_BIN_DIR;

// A distribution disk as the installer's own directory, and a fresh home whose
// system directory holds nothing; the built VER.DLL is outside the search.
class BindVersionLibraryTest : public testing::Test {
protected:
    testsupport::TempDir root;
    fs::path disk = root.path() / "disk";
    setuptest::ScopedEnv home{"HOME", (root.path() / "home").string()};
    setuptest::ScopedEnv config{"XDG_CONFIG_HOME", (root.path() / "config").string()};
    fs::path system = root.path() / "home/.local/lib/kronodex";
    platform::PosixLibraries libraries;
    platform::ModuleHandle bound = 0;

    void SetUp() override {
        fs::create_directories(disk);
        platform::setProgramDirectory(disk);
    }

    void TearDown() override {
        platform::FreeLibrary(bound);
        platform::setProgramDirectory({});
    }

    void putLzOnDisk() { fs::copy_file(kBin / "LZExpand.DLL", disk / "LZExpand.DLx"); }

    // VER.DLL compressed by mscompress at build time.
    void putCompressedVerOnDisk() {
        fs::copy_file(fs::path(KX_DISK_DIR) / "VER.DL_", disk / "VER.DL_");
    }

    std::string sourceRoot() const { return disk.string() + "/"; }
};

}  // namespace

TEST_F(BindVersionLibraryTest, FallbackInstallsBothLibrariesAndTheSecondLoadSucceeds) {
    putLzOnDisk();
    putCompressedVerOnDisk();
    bound = BindVersionLibrary(libraries, sourceRoot());
    ASSERT_FALSE(platform::isLoadError(bound)) << platform::lastLoadErrorText();
    EXPECT_TRUE(readFile(system / "LZExpand.DLL") == readFile(kBin / "LZExpand.DLL"));
    EXPECT_TRUE(readFile(system / "Ver.DLL") == readFile(kBin / "VER.DLL"));
    EXPECT_EQ(platform::findLibraryFile("VER.DLL"), system / "Ver.DLL");

    ASSERT_TRUE(versionEntryPoints.complete());
    char name[40];
    versionEntryPoints.VerLanguageName(0x0409, name, sizeof name);
    EXPECT_STREQ(name, "U.S. English");
    // The installed library reads its own version information.
    EXPECT_GT(versionEntryPoints.GetFileVersionInfoSize((system / "Ver.DLL").c_str(), nullptr), 0u);
}

// The LZ library is copied as the source root holds it, byte for byte, also
// when that is an empty file (the library itself was loaded from the installer's
// own folder). The version library that needs it then cannot be loaded: a load
// error, never a crash.
TEST_F(BindVersionLibraryTest, AnEmptyLzLibraryOfTheSourceIsCopiedAsItIs) {
    putLzOnDisk();
    const fs::path other = root.path() / "other";
    fs::create_directories(other);
    writeFile(other / "LZExpand.DLx", "");
    fs::copy_file(fs::path(KX_DISK_DIR) / "VER.DL_", other / "VER.DL_");
    bound = BindVersionLibrary(libraries, other.string() + "/");
    ASSERT_TRUE(fs::is_regular_file(system / "LZExpand.DLL"));
    EXPECT_EQ(fs::file_size(system / "LZExpand.DLL"), 0u);
    EXPECT_TRUE(readFile(system / "Ver.DLL") == readFile(kBin / "VER.DLL"));
    EXPECT_TRUE(platform::isLoadError(bound));
    EXPECT_FALSE(versionEntryPoints.complete());
}

TEST_F(BindVersionLibraryTest, LoadableLibraryIsBoundWithoutWritingAnything) {
    putLzOnDisk();
    fs::copy_file(kBin / "VER.DLL", disk / "VER.DLL");
    fs::copy_file(kBin / "LZExpand.DLL", disk / "LZExpand.DLL");
    bound = BindVersionLibrary(libraries, sourceRoot());
    ASSERT_FALSE(platform::isLoadError(bound)) << platform::lastLoadErrorText();
    EXPECT_TRUE(versionEntryPoints.complete());
    EXPECT_FALSE(fs::exists(root.path() / "home"));
}

TEST_F(BindVersionLibraryTest, WithoutTheLzLibraryNothingIsWritten) {
    putCompressedVerOnDisk();
    bound = BindVersionLibrary(libraries, sourceRoot());
    EXPECT_EQ(bound, platform::kLoadFileNotFound);
    EXPECT_FALSE(versionEntryPoints.complete());
    EXPECT_FALSE(fs::exists(root.path() / "home"));
}

TEST_F(BindVersionLibraryTest, UnusableSourceLeavesTheExistingLibraryAsItWas) {
    putLzOnDisk();
    writeFile(system / "Ver.DLL", "an older library that does not load");
    bound = BindVersionLibrary(libraries, sourceRoot());  // no VER.DL_ on the disk
    EXPECT_EQ(bound, platform::kLoadInvalidFormat);
    EXPECT_EQ(readFile(system / "Ver.DLL"), "an older library that does not load");
    EXPECT_TRUE(fs::exists(system / "LZExpand.DLL"));

    putCompressedVerOnDisk();
    const std::string packed = readFile(disk / "VER.DL_");
    writeFile(disk / "VER.DL_", packed.substr(0, packed.size() / 3));  // truncated
    bound = BindVersionLibrary(libraries, sourceRoot());
    EXPECT_TRUE(platform::isLoadError(bound));
    EXPECT_EQ(readFile(system / "Ver.DLL"), "an older library that does not load");
    // Not compressed at all, or cut inside its header: never copied as it is.
    for (const std::string& junk :
         {std::string(), std::string("0123456789"), packed.substr(0, 10)}) {
        writeFile(disk / "VER.DL_", junk);
        bound = BindVersionLibrary(libraries, sourceRoot());
        EXPECT_TRUE(platform::isLoadError(bound));
        EXPECT_EQ(readFile(system / "Ver.DLL"), "an older library that does not load")
            << junk.size() << " bytes of VER.DL_ replaced the library";
    }
    for (const auto& entry : fs::directory_iterator(system)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "Ver.DLL" || name == "LZExpand.DLL") << "left behind: " << name;
    }
}

TEST_F(BindVersionLibraryTest, LibraryLackingTheFunctionsIsRefused) {
    // A loadable library named VER.DLL without the six functions.
    fs::copy_file(kBin / "LZExpand.DLL", disk / "VER.DLL");
    bound = BindVersionLibrary(libraries, sourceRoot());
    EXPECT_EQ(bound, platform::kLoadInvalidLibrary);
    EXPECT_FALSE(versionEntryPoints.complete());
    EXPECT_EQ(versionEntryPoints.VerQueryValue, nullptr);
    bound = 0;
}

TEST(FallbackDirectory, NetworkSystemDirectorySelectsTheWindowsDirectory) {
    const auto local = [](const fs::path&) { return false; };
    const auto remote = [](const fs::path&) { return true; };
    EXPECT_EQ(setup::chooseFallbackDirectory("/s", "/w", local), fs::path("/s"));
    EXPECT_EQ(setup::chooseFallbackDirectory("/s", "/w", remote), fs::path("/w"));
    EXPECT_FALSE(platform::isOnNetworkFileSystem(testsupport::runRoot()));
    EXPECT_FALSE(platform::isOnNetworkFileSystem(testsupport::runRoot() / "not" / "there"));
}
