// The built installer on a distribution folder made here, driven through its
// windows on a private X server.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/setup/app/setupprocess.h"
#include "tests/setup/support/mscompress.h"
#include "tests/support/tempdir.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using namespace setupapptest;
using testsupport::readFile;
using testsupport::writeFile;

constexpr const char* kInstalled =
    "Setup has installed the software successfully and added the application(s) to the "
    "Program Manager.";
constexpr const char* kNotInstalled =
    "The software has not been successfully installed. You must run Setup again before using "
    "the software.";
constexpr const char* kConfirmCancel =
    "Setup has not completed installing the software. Are you sure you want to cancel?";

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// A test's home (HOME of the installer), its distribution folder and X server.
class SetupBlackBox : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::Xvfb::installed()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        ::umask(022);
        home = dir.path() / "home";
        dist = home / "dist";
        program = MakeDistribution(dist);
        server = std::make_unique<testsupport::Xvfb>();
        ASSERT_TRUE(server->running());
        keyboard = std::make_unique<Keyboard>(server->displayName());
        ASSERT_TRUE(keyboard->connected());
    }

    void writeInf(const std::vector<std::string>& lines) {
        writeFile(dist / "SETUP.INF", InfText(lines));
    }

    // Writes `bytes` as `name` in `folder`, compressed by mscompress.
    void compressed(const fs::path& folder, const std::string& name, const std::string& bytes) {
        fs::create_directories(folder);
        ASSERT_FALSE(setuptest::mscompressBytes(folder / name, bytes).empty());
        fs::remove(folder / name);
    }

    std::unique_ptr<SetupProcess> start() {
        return std::make_unique<SetupProcess>(program, home, server->displayName());
    }

    // Presses Enter in the message box that shows `text`, then expects the end.
    void closingMessage(SetupProcess& setup, const std::string& text) {
        const xcb_window_t box = keyboard->waitFor("messageBox");
        ASSERT_NE(box, 0u) << setup.errors();
        ASSERT_TRUE(waitUntil(5, [&] { return !setup.messages().empty(); }));
        EXPECT_EQ(setup.messages().back(), text);
        keyboard->press(box, keys::kReturn);
        EXPECT_EQ(setup.wait(20), 0) << setup.errors();
    }

    testsupport::TempDir dir;
    fs::path home, dist, program;
    std::unique_ptr<testsupport::Xvfb> server;
    std::unique_ptr<Keyboard> keyboard;
};

TEST_F(SetupBlackBox, InstallsEveryFileWhereSetupInfSaysFromBothDisks) {
    const std::string data = setuptest::noiseBytes(60000, 1);
    const std::string script = "#!/bin/sh\necho installed by setup, the test says\n";
    const std::string readme = "Read me: this file is copied as it is, uncompressed.\n";
    const std::string second = setuptest::noiseBytes(3000, 2);
    compressed(dist, "DATA.BIN", data);
    compressed(dist / "bin", "RUN.SH", script);
    writeFile(dist / "README.TXT", readme);
    compressed(home / "disk2", "SECOND.BIN", second);
    writeInf({"[App]", "AppName=Demo Application", "DefDir=~/Demo App", "SpaceNeeded=100",
              "[Disks]", "1=Demo Disk 1", "2=Demo Disk 2", "[SrcDirs]", "1=.", "2=bin",
              "[DstDirs]", "1=.", "2=docs", "3=docs\\more", "4=bin", "[Files]",
              "Data, 1 - 1: DATA.BIN_, 1: DATA.BIN, N", "Script, 1 - 2: RUN.SH_, 4: run.sh, N",
              "Read me, 1 - 1: README.TXT, 3: ReadMe.txt, N",
              "Second disk, 2 - 1: SECOND.BIN_, 2: SECOND.BIN, N", "[End]"});

    auto setup = start();
    const xcb_window_t prompt = keyboard->waitFor("DestDirDialog");
    ASSERT_NE(prompt, 0u) << setup->errors();
    keyboard->press(prompt, keys::kReturn);
    // The last file is on the second disk: its folder is typed in (relative to home).
    const xcb_window_t disk = keyboard->waitFor("DiskPromptDialog");
    ASSERT_NE(disk, 0u) << setup->errors();
    keyboard->replaceText(disk, "disk2");
    keyboard->press(disk, keys::kReturn);
    closingMessage(*setup, kInstalled);

    const fs::path dest = home / "Demo App";
    EXPECT_TRUE(readFile(dest / "DATA.BIN") == data);
    EXPECT_EQ(readFile(dest / "bin" / "run.sh"), script);
    EXPECT_EQ(readFile(dest / "docs" / "more" / "ReadMe.txt"), readme);
    EXPECT_TRUE(readFile(dest / "docs" / "SECOND.BIN") == second);
    EXPECT_EQ(modeOf(dest / "bin" / "run.sh"), 0755u);
    EXPECT_EQ(modeOf(dest / "DATA.BIN"), 0644u);
    EXPECT_EQ(modeOf(dest / "docs" / "more" / "ReadMe.txt"), 0644u);
    // Nothing else was left in the tree (no temporary files).
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dest)) {
        files += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(files, 4u);
}

}  // namespace

namespace {

std::string fixtureBytes(const std::string& name) {
    return readFile(fs::path(KX_FIXTURE_DIR) / (name + ".dll"));
}

class SetupVersions : public SetupBlackBox {
protected:
    // The distribution holds `newName`'s library as LIB.DLL; the destination
    // already holds `oldName`'s.
    void prepare(const std::string& newName, const std::string& oldName) {
        dest = home / "dest";
        compressed(dist, "LIB.DLL", fixtureBytes(newName));
        fs::create_directories(dest);
        writeFile(dest / "LIB.DLL", fixtureBytes(oldName));
        writeInf({"[App]", "AppName=Versions", "DefDir=~/dest", "[Disks]", "1=Disk",
                  "[SrcDirs]", "1=.", "[DstDirs]", "1=.", "[Files]",
                  "Library, 1 - 1: LIB.DLL_, 1: LIB.DLL, N", "[End]"});
    }

    xcb_window_t conflictDialog() {
        const xcb_window_t prompt = keyboard->waitFor("DestDirDialog");
        keyboard->press(prompt, keys::kReturn);
        return keyboard->waitFor("VersionConflictDialog");
    }

    fs::path dest;
};

TEST_F(SetupVersions, AnUpgradeReplacesTheOlderFileWithoutAQuestion) {
    prepare("newer", "older");
    auto setup = start();
    const xcb_window_t prompt = keyboard->waitFor("DestDirDialog");
    keyboard->press(prompt, keys::kReturn);
    closingMessage(*setup, kInstalled);
    EXPECT_TRUE(readFile(dest / "LIB.DLL") == fixtureBytes("newer"));
    EXPECT_EQ(setup->messages().size(), 1u);
}

TEST_F(SetupVersions, InstallNewFileReplacesTheNewerInstalledFile) {
    prepare("older", "newer");
    auto setup = start();
    const xcb_window_t conflict = conflictDialog();
    ASSERT_NE(conflict, 0u) << setup->errors();
    keyboard->press(conflict, keys::kEscape);  // does nothing
    keyboard->press(conflict, 'i', true);
    closingMessage(*setup, kInstalled);
    EXPECT_TRUE(readFile(dest / "LIB.DLL") == fixtureBytes("older"));
}

TEST_F(SetupVersions, KeepExistingFileLeavesItAndNoTemporaryCopy) {
    prepare("older", "newer");
    auto setup = start();
    const xcb_window_t conflict = conflictDialog();
    ASSERT_NE(conflict, 0u) << setup->errors();
    keyboard->press(conflict, 'k', true);
    closingMessage(*setup, kInstalled);
    EXPECT_TRUE(readFile(dest / "LIB.DLL") == fixtureBytes("newer"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dest), fs::directory_iterator()), 1);
}

TEST_F(SetupVersions, AbortSetupAsksAndNoKeepsTheDialog) {
    prepare("older", "newer");
    auto setup = start();
    const xcb_window_t conflict = conflictDialog();
    ASSERT_NE(conflict, 0u) << setup->errors();
    keyboard->press(conflict, 'a', true);
    xcb_window_t question = keyboard->waitFor("messageBox");
    ASSERT_NE(question, 0u);
    EXPECT_EQ(setup->messages().back(), kConfirmCancel);
    keyboard->press(question, 'n');
    ASSERT_TRUE(waitUntil(10, [&] { return keyboard->find("messageBox") == 0; }));
    EXPECT_NE(keyboard->find("VersionConflictDialog"), 0u);
    keyboard->press(conflict, 'a', true);
    question = keyboard->waitFor("messageBox");
    keyboard->press(question, 'y');
    ASSERT_TRUE(waitUntil(10, [&] { return setup->messages().back() == kNotInstalled; }));
    closingMessage(*setup, kNotInstalled);
    EXPECT_TRUE(readFile(dest / "LIB.DLL") == fixtureBytes("newer"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dest), fs::directory_iterator()), 1);
}

}  // namespace
