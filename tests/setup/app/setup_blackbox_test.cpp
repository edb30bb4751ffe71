// The built installer on a distribution folder made here, driven through its
// windows on a private X server.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <tuple>

#include "setup/resources/versionconflictdialog.h"
#include "setup/resources/versionconflictdialogids.h"
#include "tests/setup/app/setupprocess.h"
#include "tests/setup/support/mscompress.h"
#include "tests/support/tempdir.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using namespace setupapptest;
using testsupport::readFile;
using testsupport::writeFile;

// Each test fills a distribution folder and writes its SETUP.INF, starts the installer as a
// process of its own, answers its windows by key presses, and then checks the recorded messages,
// the exit status and the files on disk. The fixture owns the temporary directory, the X server
// and the keyboard connection, and derived fixtures add version conflicts or a small mounted file
// system. The description and its sources have to be in place before start(), and runs that end
// with a message box go through closingMessage(). The texts below are compared exactly with what
// the installer showed.
constexpr const char* kInstalled =
    "Setup has installed the software successfully and added the application(s) to the "
    "Program Manager.";
// Where a test expects this text, the question below has usually come first, so the tests wait
// until it is the last message before they call closingMessage().
constexpr const char* kNotInstalled =
    "The software has not been successfully installed. You must run Setup again before using "
    "the software.";
// Answering 'y' leads on to kNotInstalled; 'n' returns to the dialog that was being cancelled, or
// lets the copying go on.
constexpr const char* kConfirmCancel =
    "Setup has not completed installing the software. Are you sure you want to cancel?";

// Masks off the file type bits, so a regular file of st_mode 0100755 gives 0755. The structure
// starts zeroed, so a path that cannot be examined gives 0, which matches none of the modes the
// tests expect.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// A test's home (HOME of the installer), its distribution folder and X server.
class SetupBlackBox : public ::testing::Test {
protected:
    // The umask is fixed because the installer inherits it, and the tests expect exact modes such
    // as 0755 and 0644. A skip or a failed ASSERT returns from this function only, so a derived
    // SetUp has to check before it uses the members set here.
    void SetUp() override {
        if (!testsupport::Xvfb::installed()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        ::umask(022);
        // The home lies one level below the temporary directory, which leaves room inside the
        // directory for a path that climbs out of the home to be noticed.
        home = dir.path() / "home";
        dist = home / "dist";
        program = MakeDistribution(dist);
        // The server has to be running before the keyboard connects, as the connection is made to
        // the display name the server reports.
        server = std::make_unique<testsupport::Xvfb>();
        ASSERT_TRUE(server->running());
        keyboard = std::make_unique<Keyboard>(server->displayName());
        ASSERT_TRUE(keyboard->connected());
    }

    // Replaces the description, so a test can run the installer several times on different ones.
    // The position in `lines`, counted from 1, is the line number the installer's messages give.
    void writeInf(const std::vector<std::string>& lines) {
        writeFile(dist / "SETUP.INF", InfText(lines));
    }

    // Writes `bytes` as `name` in `folder`, compressed by mscompress.
    void compressed(const fs::path& folder, const std::string& name, const std::string& bytes) {
        // The folder may be new, as for a second disk or a source subdirectory.
        fs::create_directories(folder);
        // The compressed copy gets the name with an underscore added: DATA.BIN becomes DATA.BIN_,
        // which is how the descriptions list it. The plain file is then removed, so an
        // installation can succeed only by expanding the copy. A failed ASSERT leaves this helper
        // alone; the calling test goes on.
        ASSERT_FALSE(setuptest::mscompressBytes(folder / name, bytes).empty());
        fs::remove(folder / name);
    }

    // Each call is a new process with its own list of messages. The display name is read at the
    // call, so a test that replaces the server must do so before it starts the installer.
    std::unique_ptr<SetupProcess> start() {
        return std::make_unique<SetupProcess>(program, home, server->displayName());
    }

    // Presses Enter in the message box that shows `text`, then expects the end:
    // status 0 after the message of success, 1 after any other.
    void closingMessage(SetupProcess& setup, const std::string& text) {
        // waitFor() gives 0 when no such window comes. The ASSERTs here end only this helper, not
        // the test that called it.
        const xcb_window_t box = keyboard->waitFor("messageBox");
        ASSERT_NE(box, 0u) << setup.errors();
        // The window can be up before its text has been recorded. This waits for any message at
        // all, so after an earlier message the caller must first wait until the expected one is
        // the last; otherwise the comparison below could still see the old text.
        ASSERT_TRUE(waitUntil(5, [&] { return !setup.messages().empty(); }));
        EXPECT_EQ(setup.messages().back(), text) << setup.errors();
        keyboard->press(box, keys::kReturn);
        // The comparison is between strings, not pointers, as `text` is a std::string. Every text
        // other than kInstalled, a refused description included, goes with status 1.
        EXPECT_EQ(setup.wait(20), text == kInstalled ? 0 : 1) << setup.errors();
    }

    // Members are destroyed in reverse order: the keyboard connection closes before its server
    // ends, and the temporary directory goes last.
    testsupport::TempDir dir;
    fs::path home, dist, program;
    std::unique_ptr<testsupport::Xvfb> server;
    std::unique_ptr<Keyboard> keyboard;
};

// Covers both kinds of source, compressed and plain, a source subdirectory, nested destination
// directories, changed letter case in names, and a change of disk.
TEST_F(SetupBlackBox, InstallsEveryFileWhereSetupInfSaysFromBothDisks) {
    const std::string data = setuptest::noiseBytes(60000, 1);
    const std::string script = "#!/bin/sh\necho installed by setup, the test says\n";
    const std::string readme = "Read me: this file is copied as it is, uncompressed.\n";
    const std::string second = setuptest::noiseBytes(3000, 2);
    compressed(dist, "DATA.BIN", data);
    compressed(dist / "bin", "RUN.SH", script);
    writeFile(dist / "README.TXT", readme);
    // This folder is outside the distribution, so the installer cannot find the file by itself and
    // has to ask for the second disk.
    compressed(home / "disk2", "SECOND.BIN", second);
    // A file line reads disk, source directory, source name, destination directory, destination
    // name. "1 - 1: README.TXT, 3: ReadMe.txt" takes README.TXT from directory 1 of disk 1, the
    // distribution itself, to directory 3, docs\more, and so ends as docs/more/ReadMe.txt below
    // the destination.
    writeInf({"[App]",
              "AppName=Demo Application",
              "DefDir=~/Demo App",
              "SpaceNeeded=100",
              "[Disks]",
              "1=Demo Disk 1",
              "2=Demo Disk 2",
              "[SrcDirs]",
              "1=.",
              "2=bin",
              "[DstDirs]",
              "1=.",
              "2=docs",
              "3=docs\\more",
              "4=bin",
              "[Files]",
              "Data, 1 - 1: DATA.BIN_, 1: DATA.BIN, N",
              "Script, 1 - 2: RUN.SH_, 4: run.sh, N",
              "Read me, 1 - 1: README.TXT, 3: ReadMe.txt, N",
              "Second disk, 2 - 1: SECOND.BIN_, 2: SECOND.BIN, N",
              "[End]"});

    auto setup = start();
    const xcb_window_t prompt = keyboard->waitFor("DestDirDialog");
    ASSERT_NE(prompt, 0u) << setup->errors();
    // Enter accepts the directory the prompt proposes, which is DefDir with ~ standing for the
    // installer's HOME.
    keyboard->press(prompt, keys::kReturn);
    // The last file is on the second disk: its folder is typed in (relative to home).
    const xcb_window_t disk = keyboard->waitFor("DiskPromptDialog");
    ASSERT_NE(disk, 0u) << setup->errors();
    keyboard->replaceText(disk, "disk2");
    keyboard->press(disk, keys::kReturn);
    closingMessage(*setup, kInstalled);

    const fs::path dest = home / "Demo App";
    // Comparing inside EXPECT_TRUE keeps a failure from printing 60000 bytes of noise, as
    // EXPECT_EQ would.
    EXPECT_TRUE(readFile(dest / "DATA.BIN") == data);
    EXPECT_EQ(readFile(dest / "bin" / "run.sh"), script);
    EXPECT_EQ(readFile(dest / "docs" / "more" / "ReadMe.txt"), readme);
    EXPECT_TRUE(readFile(dest / "docs" / "SECOND.BIN") == second);
    // The script is the one file of the four that must come out executable, although its
    // compressed source was written like the other compressed ones.
    EXPECT_EQ(modeOf(dest / "bin" / "run.sh"), 0755u);
    EXPECT_EQ(modeOf(dest / "DATA.BIN"), 0644u);
    EXPECT_EQ(modeOf(dest / "docs" / "more" / "ReadMe.txt"), 0644u);
    // Nothing else was left in the tree (no temporary files), only the manifest.
    EXPECT_TRUE(fs::exists(dest / "kronodex-setup.manifest"));
    // Directories are passed over: four installed files and the manifest make five. A temporary
    // file left at any depth would make it six.
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dest)) {
        files += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(files, 5u);
}

}  // namespace

namespace {

// KX_FIXTURE_DIR comes from the build; "newer" names newer.dll in that directory.
std::string fixtureBytes(const std::string& name) {
    return readFile(fs::path(KX_FIXTURE_DIR) / (name + ".dll"));
}

// Installs one library over another version of itself. A test calls prepare(), then start(), then
// conflictDialog() if it expects the question. prepare("older", "newer") offers an older library
// than the installed one and brings up the conflict dialog; prepare("newer", "older") is an
// upgrade and does not.
class SetupVersions : public SetupBlackBox {
protected:
    // The distribution holds `newName`'s library as LIB.DLL; the destination
    // already holds `oldName`'s.
    void prepare(const std::string& newName, const std::string& oldName) {
        // The path is empty until prepare() has run. It is the same directory that DefDir names
        // below, so accepting the prompt leads the installer to the file put there.
        dest = home / "dest";
        compressed(dist, "LIB.DLL", fixtureBytes(newName));
        fs::create_directories(dest);
        writeFile(dest / "LIB.DLL", fixtureBytes(oldName));
        writeInf({"[App]", "AppName=Versions", "DefDir=~/dest", "[Disks]", "1=Disk", "[SrcDirs]",
                  "1=.", "[DstDirs]", "1=.", "[Files]", "Library, 1 - 1: LIB.DLL_, 1: LIB.DLL, N",
                  "[End]"});
    }

    // Expects a started installer and accepts its destination. It gives 0 if the conflict dialog
    // does not come, and the callers assert on that so that the installer's errors are shown.
    xcb_window_t conflictDialog() {
        const xcb_window_t prompt = keyboard->waitFor("DestDirDialog");
        keyboard->press(prompt, keys::kReturn);
        return keyboard->waitFor("VersionConflictDialog");
    }

    fs::path dest;
};

// The destination prompt is answered here and not through conflictDialog(), which would wait for a
// dialog that must not come.
TEST_F(SetupVersions, AnUpgradeReplacesTheOlderFileWithoutAQuestion) {
    prepare("newer", "older");
    auto setup = start();
    const xcb_window_t prompt = keyboard->waitFor("DestDirDialog");
    keyboard->press(prompt, keys::kReturn);
    closingMessage(*setup, kInstalled);
    EXPECT_TRUE(readFile(dest / "LIB.DLL") == fixtureBytes("newer"));
    // The closing message is the only box: the older file was replaced without a question or a
    // notice.
    EXPECT_EQ(setup->messages().size(), 1u);
}

TEST_F(SetupVersions, InstallNewFileReplacesTheNewerInstalledFile) {
    prepare("older", "newer");
    auto setup = start();
    const xcb_window_t conflict = conflictDialog();
    ASSERT_NE(conflict, 0u) << setup->errors();
    keyboard->press(conflict, keys::kEscape);  // does nothing
    // The third argument holds Alt, so this is the button's mnemonic. That the same window still
    // takes it shows that Escape did not close the dialog.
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
    // Declining the file still counts as a successful installation, with the message of success
    // and status 0.
    closingMessage(*setup, kInstalled);
    EXPECT_TRUE(readFile(dest / "LIB.DLL") == fixtureBytes("newer"));
    // The file and the installation's manifest.
    EXPECT_EQ(std::distance(fs::directory_iterator(dest), fs::directory_iterator()), 2);
}

// The lines of list box `list` drawn as selected: the pixel rows of its inside
// mostly in a colour (the selection's; text, frame and scroll bars are grey), as
// offsets from its top.
std::vector<int> selectedLines(const WindowPicture& picture,
                               const testsupport::PixelRectangle& list) {
    std::vector<int> lines;
    // An empty picture yields no lines, which the polling caller takes as "not drawn yet" and
    // tries again.
    if (picture.width == 0) {
        return lines;
    }
    // Shifts bind tighter than &, so each channel is moved down and then masked. The spread
    // between channels tells colour from grey: (0, 0, 128) gives 128 and counts, (192, 192, 192)
    // gives 0 and does not.
    const auto coloured = [](std::uint32_t p) {
        const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
        return std::max({r, g, b}) - std::min({r, g, b}) > 40;
    };
    // Clear of the frame at the left and of the vertical scroll bar at the right.
    const int x0 = list.x + list.width / 50;
    // For a list 200 pixels wide the columns run from 4 up to, but not including, 166.
    const int x1 = list.x + list.width * 5 / 6;
    for (int y = list.y; y < list.y + list.height; ++y) {
        int count = 0;
        for (int x = x0; x < x1; ++x) {
            count += coloured(picture.at(x, y)) ? 1 : 0;
        }
        // More than 70 percent of the row must be coloured, which leaves room for the grey text
        // drawn over the selection. Of 162 columns at least 114 are needed, as 1140 > 1134 but
        // 1130 is not. Whole numbers avoid any rounding.
        if (count * 10 > (x1 - x0) * 7) {
            // Counting from the list's own top makes the offsets of two lists comparable wherever
            // they stand in the dialog.
            lines.push_back(y - list.y);
        }
    }
    return lines;
}

// A mouse click on a line of either list selects that line in both, as the
// keyboard does.
TEST_F(SetupVersions, AClickSelectsTheSameLineInBothLists) {
    // A screen that holds the whole dialog, to click on it and to look at it.
    keyboard.reset();
    // The old keyboard connection has been dropped first, since it belongs to the server being
    // replaced. The installer is started only after both are new, so it opens its windows on this
    // larger screen.
    server = std::make_unique<testsupport::Xvfb>("1024x768x24");
    ASSERT_TRUE(server->running());
    keyboard = std::make_unique<Keyboard>(server->displayName());
    prepare("older", "newer");
    auto setup = start();
    const xcb_window_t conflict = conflictDialog();
    ASSERT_NE(conflict, 0u) << setup->errors();
    // The installer's own template says where the controls are, so the positions to click and to
    // look at follow the dialog's layout if that changes.
    const platform::DialogTemplate& dialog = setup::resources::VersionConflictDialog();
    const auto existingList = keyboard->control(conflict, dialog, setup::resources::kExistingList);
    const auto newList = keyboard->control(conflict, dialog, setup::resources::kNewList);
    ASSERT_TRUE(existingList && newList);
    // The clicks alternate between the lists, so each list is tried both as the one clicked and as
    // the one that follows.
    for (const auto& [list, line, label] :
         {std::tuple{setup::resources::kExistingList, 14, "existing"},
          std::tuple{setup::resources::kNewList, 22, "new"},
          std::tuple{setup::resources::kExistingList, 14, "existing"}}) {
        SCOPED_TRACE(label);
        // Another line each time: 14 or 22 dialog units into the 52 of the list.
        keyboard->click(conflict, dialog, list, 0.25, line / 52.0);
        // Declared outside the polling function so that the message of a failure can report what
        // the last picture showed.
        std::vector<int> existing, incoming;
        EXPECT_TRUE(waitUntil(10,
                              [&] {
                                  // Both lists are read from one picture. Two pictures could catch
                                  // the dialog before and after a redraw and compare different
                                  // moments.
                                  const WindowPicture picture =
                                      TakePicture(server->displayName(), conflict);
                                  existing = selectedLines(picture, *existingList);
                                  incoming = selectedLines(picture, *newList);
                                  // The same line: the two boxes' tops may round a pixel apart.
                                  return !existing.empty() && !incoming.empty() &&
                                         std::abs(existing.front() - incoming.front()) <= 1 &&
                                         std::abs(existing.back() - incoming.back()) <= 1;
                              }))
            << existing.size() << " selected lines in the existing list, " << incoming.size()
            << " in the new one";
    }
    keyboard->press(conflict, 'k', true);
    closingMessage(*setup, kInstalled);
}

TEST_F(SetupVersions, AbortSetupAsksAndNoKeepsTheDialog) {
    prepare("older", "newer");
    auto setup = start();
    const xcb_window_t conflict = conflictDialog();
    ASSERT_NE(conflict, 0u) << setup->errors();
    keyboard->press(conflict, 'a', true);
    xcb_window_t question = keyboard->waitFor("messageBox");
    ASSERT_NE(question, 0u);
    // The question comes from the installer before anything is given up; the answer decides
    // whether the conflict dialog stays.
    EXPECT_EQ(setup->messages().back(), kConfirmCancel);
    keyboard->press(question, 'n');
    // The box has to be gone before Alt+A is pressed again, or the next waitFor() could find this
    // old box and not the new one.
    ASSERT_TRUE(waitUntil(10, [&] { return keyboard->find("messageBox") == 0; }));
    EXPECT_NE(keyboard->find("VersionConflictDialog"), 0u);
    keyboard->press(conflict, 'a', true);
    question = keyboard->waitFor("messageBox");
    keyboard->press(question, 'y');
    // The earlier questions are still in the list, so closingMessage() alone would not wait for
    // the new text.
    ASSERT_TRUE(waitUntil(10, [&] { return setup->messages().back() == kNotInstalled; }));
    closingMessage(*setup, kNotInstalled);
    EXPECT_TRUE(readFile(dest / "LIB.DLL") == fixtureBytes("newer"));
    // The file and the manifest of the unfinished installation: no temporary copy.
    EXPECT_EQ(std::distance(fs::directory_iterator(dest), fs::directory_iterator()), 2);
    // rfind() with position 0 tests only the beginning of the file: the result is 0 when the
    // manifest's first line is exactly "incomplete".
    EXPECT_EQ(readFile(dest / "kronodex-setup.manifest").rfind("incomplete\n", 0), 0u);
}

}  // namespace

namespace {

// A description with one destination directory and one file, with lines put in.
std::vector<std::string> oneFileInf(const std::string& dstDir, const std::string& fileLine) {
    return {"[App]", "AppName=Hostile", "DefDir=~/dest", "[Disks]", "1=Disk",  "[SrcDirs]",
            "1=.",   "[DstDirs]",       "1=.",           dstDir,    "[Files]", fileLine,
            "[End]"};
}

// The existence test has to come first, as is_empty() throws for a missing path. Both outcomes
// pass because the installer may have made a directory before it stopped.
bool emptyOrMissing(const fs::path& path) {
    return !fs::exists(path) || fs::is_empty(path);
}

TEST_F(SetupBlackBox, AHostileDescriptionIsRefusedBeforeAnythingIsWritten) {
    // The source exists, so a refusal comes from the paths in the description and not from a
    // missing file.
    writeFile(dist / "A.TXT", "a file of the distribution, long enough\n");
    const struct {
        std::string dstDir, fileLine, named;
    } cases[] = {
        // Each named with its line: the [DstDirs] entry is line 10, the file's line 12.
        {"2=..\\..\\x", "A, 1 - 1: A.TXT, 2: A.TXT, N", "[DstDirs] ..\\..\\x on line 10"},
        {"2=/etc/x", "A, 1 - 1: A.TXT, 2: A.TXT, N", "[DstDirs] /etc/x on line 10"},
        {"2=sub", "A, 1 - 1: A.TXT, 2: ..\\A.TXT, N", "[Files] ..\\A.TXT on line 12"},
        {"2=sub", "A, 1 - 1: ../A.TXT, 2: A.TXT, N", "[Files] ../A.TXT on line 12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        writeInf(oneFileInf(c.dstDir, c.fileLine));
        auto setup = start();
        // The destination prompt is never answered here: the refusal has to be the first window,
        // before the user is asked anything.
        closingMessage(*setup, "SETUP.INF names " + c.named +
                                   ", which leads outside the installation's directories. Setup "
                                   "cannot install from this distribution.");
        EXPECT_EQ(setup->messages().size(), 1u);
        EXPECT_FALSE(fs::exists(home / "dest"));
        // This is where the first case would lead: from home/dest, ..\..\x climbs to the temporary
        // directory and then into x.
        EXPECT_FALSE(fs::exists(dir.path() / "x"));
        EXPECT_FALSE(fs::exists("/etc/x"));
    }
}

TEST_F(SetupBlackBox, ALinkInTheDestinationLeadingOutsideIsRefused) {
    writeFile(dist / "A.TXT", "a file of the distribution, long enough\n");
    // Nothing in this description leads outside by its text. Only the link on disk does, so the
    // refusal comes after the destination is accepted and not when the description is read.
    writeInf(oneFileInf("2=docs", "A, 1 - 1: A.TXT, 2: A.TXT, N"));
    fs::create_directories(home / "dest");
    fs::create_directories(home / "elsewhere");
    fs::create_directory_symlink(home / "elsewhere", home / "dest" / "docs");
    auto setup = start();
    const xcb_window_t prompt = keyboard->waitFor("DestDirDialog");
    keyboard->press(prompt, keys::kReturn);
    const xcb_window_t box = keyboard->waitFor("messageBox");
    ASSERT_NE(box, 0u);
    // The message names the link's own path, not the directory it points to.
    EXPECT_EQ(setup->messages().back(),
              (home / "dest" / "docs").string() +
                  " leads outside the destination directory. Enter another directory.");
    keyboard->press(box, keys::kReturn);
    // The prompt comes back; leaving it ends the installer without a word.
    ASSERT_TRUE(waitUntil(10, [&] { return keyboard->find("messageBox") == 0; }));
    keyboard->press(keyboard->waitFor("DestDirDialog"), keys::kEscape);
    EXPECT_EQ(setup->wait(20), 1);
    // The refusal stays the only message: leaving the prompt adds neither a question nor a closing
    // text.
    EXPECT_EQ(setup->messages().size(), 1u);
    EXPECT_TRUE(emptyOrMissing(home / "elsewhere"));
}

TEST_F(SetupBlackBox, TheLargestTablesAndLongestLinesInstall) {
    std::vector<std::string> lines = {"[App]",
                                      "AppName=Many files",
                                      "DefDir=~/dest",
                                      "[Disks]",
                                      "1=" + std::string(97, 'D'),  // a line of 99 characters
                                      "[SrcDirs]",
                                      "1=.",
                                      "[DstDirs]",
                                      "1=.",
                                      "[Files]"};
    // The names run from F0 to F249, which is exactly the 250 entries that [Files] may hold.
    for (int i = 0; i < 250; ++i) {
        const std::string name = "F" + std::to_string(i) + ".TXT";
        writeFile(dist / name, "file number " + std::to_string(i) + " of the distribution\n");
        lines.push_back("File " + std::to_string(i) + ", 1 - 1: " + name + ", 1: " + name + ", N");
    }
    lines.push_back("[End]");
    writeInf(lines);
    auto setup = start();
    keyboard->press(keyboard->waitFor("DestDirDialog"), keys::kReturn);
    closingMessage(*setup, kInstalled);
    // Every file and the installation's manifest.
    EXPECT_EQ(std::distance(fs::directory_iterator(home / "dest"), fs::directory_iterator()), 251);
    EXPECT_EQ(readFile(home / "dest" / "F249.TXT"), "file number 249 of the distribution\n");

    // One more file, or a line of 100 characters, and the description is refused:
    // the box keeps its text, standard error says where and why.
    const struct {
        std::string extra, why;
    } refused[] = {
        {"File 250, 1 - 1: F0.TXT, 1: G.TXT, N", "[Files] holds more than 250 entries"},
        {"X" + std::string(99, 'x'), "the line is longer than 99 characters"},
    };
    for (const auto& [extra, why] : refused) {
        std::vector<std::string> longer = lines;
        // Goes in before [End], so the extra line is still part of [Files].
        longer.insert(longer.end() - 1, extra);
        writeInf(longer);
        auto again = start();
        closingMessage(*again, "The " + (dist / "SETUP.INF").string() +
                                   " file cannot be found. Please verify the distribution "
                                   "diskette.");
        EXPECT_NE(again->errors().find("setup: " + (dist / "SETUP.INF").string() + ", line " +
                                       std::to_string(longer.size() - 1) + ": " + why + "\n"),
                  std::string::npos)
            << again->errors();
    }
}

TEST_F(SetupBlackBox, CancelInTheDestinationPromptEndsWithoutAWord) {
    writeFile(dist / "A.TXT", "a file of the distribution, long enough\n");
    writeInf(oneFileInf("2=sub", "A, 1 - 1: A.TXT, 2: A.TXT, N"));
    auto setup = start();
    keyboard->press(keyboard->waitFor("DestDirDialog"), keys::kEscape);
    EXPECT_EQ(setup->wait(20), 1);
    EXPECT_TRUE(setup->messages().empty());
    // The destination must not be made before the prompt has been accepted.
    EXPECT_FALSE(fs::exists(home / "dest"));
}

TEST_F(SetupBlackBox, CancelInTheDiskPromptAsksAndNoKeepsThePrompt) {
    // MISSING.TXT is not in the distribution, and that is what brings up the disk prompt.
    writeInf(oneFileInf("2=sub", "A, 1 - 1: MISSING.TXT, 2: A.TXT, N"));
    auto setup = start();
    keyboard->press(keyboard->waitFor("DestDirDialog"), keys::kReturn);
    const xcb_window_t disk = keyboard->waitFor("DiskPromptDialog");
    ASSERT_NE(disk, 0u) << setup->errors();
    keyboard->press(disk, keys::kEscape);
    keyboard->press(keyboard->waitFor("messageBox"), 'n');
    ASSERT_TRUE(waitUntil(10, [&] { return keyboard->find("messageBox") == 0; }));
    ASSERT_NE(keyboard->find("DiskPromptDialog"), 0u);
    // The handle from before the question is used again: the prompt must be the same window, still
    // taking keys, and not a new one.
    keyboard->press(disk, keys::kEscape);
    keyboard->press(keyboard->waitFor("messageBox"), 'y');
    ASSERT_TRUE(waitUntil(10, [&] { return setup->messages().back() == kNotInstalled; }));
    closingMessage(*setup, kNotInstalled);
    // The question is asked anew for each Escape, and the first answer has left no message of its
    // own.
    EXPECT_EQ(setup->messages(),
              (std::vector<std::string>{kConfirmCancel, kConfirmCancel, kNotInstalled}));
    EXPECT_FALSE(fs::exists(home / "dest" / "sub" / "A.TXT"));
}

// The parameter is the answer to the cancel question: true for yes, false for no.
class SetupCancelCopying : public SetupBlackBox, public ::testing::WithParamInterface<bool> {};

// Cancel in the progress dialog, confirmed or not, while 250 files are copied.
// Cancel is pressed as soon as the first file's copy appears in the destination
// (249 files are still to come then). Should the copy still have ended before
// the press was read (a machine under load can hold the test back that long),
// the question never came: that run is removed and the case tried again.
TEST_P(SetupCancelCopying, YesStopsAfterTheFileInHandNoGoesOn) {
    const bool confirm = GetParam();
    std::vector<std::string> lines = {"[App]",  "AppName=Slow", "DefDir=~/dest", "[Disks]",
                                      "1=Disk", "[SrcDirs]",    "1=.",           "[DstDirs]",
                                      "1=.",    "[Files]"};
    // 250 files of 200000 bytes make 50 MB to copy, which gives the key press time to arrive while
    // copying is under way.
    const std::string bytes = setuptest::noiseBytes(200000, 3);
    for (int i = 0; i < 250; ++i) {
        const std::string name = "F" + std::to_string(i) + ".BIN";
        writeFile(dist / name, bytes);
        lines.push_back("File " + std::to_string(i) + ", 1 - 1: " + name + ", 1: " + name + ", N");
    }
    lines.push_back("[End]");
    writeInf(lines);
    // Looks for a name beginning with "~ver", the installer's temporary copy. The destination may
    // not exist yet; with the error_code the iterator is then simply at its end and does not
    // throw, and the answer is no.
    const auto copying = [&] {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(home / "dest", error)) {
            if (entry.path().filename().string().rfind("~ver", 0) == 0) {
                return true;
            }
        }
        return false;
    };
    std::unique_ptr<SetupProcess> setup;
    xcb_window_t question = 0;
    // A `question` of 0 means that Cancel has not yet been caught in time. At most five runs are
    // made.
    for (int attempt = 0; attempt < 5 && !question; ++attempt) {
        setup = start();
        keyboard->press(keyboard->waitFor("DestDirDialog"), keys::kReturn);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The loop does not sleep, so that Cancel follows the first copy with as little delay as
        // possible. The deadline ends it if no copy ever appears.
        while (!copying() && std::chrono::steady_clock::now() < deadline) {
        }
        keyboard->press(keyboard->find("ProgressDialog"), 'c', true);  // Alt+C is its button
        question = keyboard->waitFor("messageBox");
        ASSERT_NE(question, 0u);
        // A box has come, but it may be the closing one. Each run has its own list, so its first
        // message tells which it is.
        if (setup->messages().front() != kConfirmCancel) {
            question = 0;  // the copy had ended: no question came
            closingMessage(*setup, kInstalled);
            // Removes the complete installation, so that the next attempt starts without the files
            // and the manifest of this one.
            SetupProcess uninstall(program, home, server->displayName(),
                                   {"--uninstall", (home / "dest").string()});
            ASSERT_EQ(uninstall.wait(60), 0) << uninstall.errors();
        }
    }
    ASSERT_NE(question, 0u) << "the copy always ended before Cancel was read";
    ASSERT_EQ(setup->messages().front(), kConfirmCancel);
    keyboard->press(question, confirm ? 'y' : 'n');
    // The first message is the question and the second the closing text. After "no" the remaining
    // files are copied first, hence the long limit.
    ASSERT_TRUE(waitUntil(60, [&] { return setup->messages().size() == 2; }));
    closingMessage(*setup, confirm ? kNotInstalled : kInstalled);
    const auto installed =
        std::distance(fs::directory_iterator(home / "dest"), fs::directory_iterator());
    if (confirm) {
        // The count includes the manifest, so fewer than 250 entries means that at least two of
        // the 250 files were not installed.
        EXPECT_LT(installed, 250);
        // The cancelled installation is recorded, and removed exactly.
        SetupProcess uninstall(program, home, server->displayName(),
                               {"--uninstall", (home / "dest").string()});
        // Removing an unfinished installation is a success with status 0; that it was unfinished
        // is only mentioned on standard error.
        EXPECT_EQ(uninstall.wait(60), 0) << uninstall.errors();
        EXPECT_NE(uninstall.errors().find("was incomplete"), std::string::npos);
        EXPECT_FALSE(fs::exists(home / "dest"));
        EXPECT_FALSE(fs::exists(home / ".local/lib/kronodex"));
    } else {
        EXPECT_EQ(installed, 251);  // with the manifest
    }
}

// Runs the test twice, once with false and once with true.
INSTANTIATE_TEST_SUITE_P(Answers, SetupCancelCopying, ::testing::Bool());

}  // namespace

namespace {

// A description that exists but cannot be used gets the same text as a missing one.
std::string infNotFound(const fs::path& dist) {
    return "The " + (dist / "SETUP.INF").string() +
           " file cannot be found. Please verify the distribution diskette.";
}

TEST_F(SetupBlackBox, AnEmptyBinaryOrCutDescriptionEndsInMessage1003) {
    const std::string whole = InfText(oneFileInf("2=sub", "A, 1 - 1: A.TXT, 2: A.TXT, N"));
    // The length is given because the bytes contain zeros, at which a plain C string would end; 12
    // is the eleven written bytes and the literal's own terminator. The literal is in two pieces
    // because E is a hexadecimal digit and would otherwise be read as part of the \x7f escape.
    std::vector<std::string> texts = {"", std::string("\x7f"
                                                      "ELF\x02\x01\x01\0\0\xff\xfe",
                                                      12)};
    texts.push_back(setuptest::noiseBytes(3000, 4));
    // The cuts leave one byte, seven bytes, half, and all but the last three bytes, so even a
    // nearly whole description is refused.
    for (std::size_t cut : {std::size_t(1), std::size_t(7), whole.size() / 2, whole.size() - 3}) {
        texts.push_back(whole.substr(0, cut));
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size());
        // Written directly and not through writeInf(), so that the bytes reach the file exactly as
        // they are.
        writeFile(dist / "SETUP.INF", text);
        auto setup = start();
        closingMessage(*setup, infNotFound(dist));
        EXPECT_FALSE(fs::exists(home / "dest"));
    }
}

// A source that cannot be read brings up the disk prompt; cancelling it ends in
// message 1005 with the file not installed.
void cancelDiskPrompt(Keyboard& keyboard, SetupProcess& setup) {
    // The ASSERT ends only this helper. It returns right after the confirmation, so the caller
    // still has to wait for the closing text.
    const xcb_window_t disk = keyboard.waitFor("DiskPromptDialog");
    ASSERT_NE(disk, 0u) << setup.errors();
    keyboard.press(disk, keys::kEscape);
    keyboard.press(keyboard.waitFor("messageBox"), 'y');
}

TEST_F(SetupBlackBox, ATruncatedOrMissingSourceIsNeverReportedInstalled) {
    compressed(dist, "CUT.BIN", setuptest::noiseBytes(20000, 5));
    // The whole compressed file is kept in memory, since the loop overwrites it on disk with its
    // first half.
    const std::string whole = readFile(dist / "CUT.BIN_");
    fs::create_directories(dist / "ADIR.BIN");  // a source replaced by a directory
    for (const std::string& source : {std::string("CUT.BIN_"), std::string("ADIR.BIN")}) {
        SCOPED_TRACE(source);
        writeFile(dist / "CUT.BIN_", whole.substr(0, whole.size() / 2));
        writeInf(oneFileInf("2=sub", "Cut, 1 - 1: " + source + ", 2: OUT.BIN, N"));
        auto setup = start();
        keyboard->press(keyboard->waitFor("DestDirDialog"), keys::kReturn);
        cancelDiskPrompt(*keyboard, *setup);
        ASSERT_TRUE(waitUntil(10, [&] { return setup->messages().back() == kNotInstalled; }));
        closingMessage(*setup, kNotInstalled);
        // The directory may have been made, but neither OUT.BIN nor a partly expanded copy may be
        // in it.
        EXPECT_TRUE(emptyOrMissing(home / "dest" / "sub"));
    }
}

// A small file system of the test's own (needs the right to mount, as root has).
class SetupOnSmallFileSystem : public SetupBlackBox {
protected:
    void SetUp() override {
        SetupBlackBox::SetUp();
        // A skip in the base class returns only from that function. Without this check the setup
        // would go on although `home` was never set.
        if (IsSkipped()) {
            return;
        }
        mountPoint = home / "small";
        fs::create_directories(mountPoint);
        // The small size lets a test run out of space. The quotes keep the path one word for the
        // shell, and mount's own error text is dropped because a failure only skips the test.
        const std::string command =
            "mount -t tmpfs -o size=128k,mode=0755 tmpfs '" + mountPoint.string() + "' 2>/dev/null";
        // The user is tested first, so that without root the mount command is not run at all.
        if (::geteuid() != 0 || std::system(command.c_str()) != 0) {
            GTEST_SKIP() << "cannot mount a file system here";
        }
        mounted = true;
    }
    // Runs after a skipped SetUp too, hence the flag. It comes before the members are destroyed,
    // so the temporary directory is removed only after the file system is off it.
    void TearDown() override {
        if (mounted) {
            std::system(("umount '" + mountPoint.string() + "'").c_str());
        }
    }
    // To be called once everything the test needs on the file system has been written.
    void remountReadOnly() {
        ASSERT_EQ(std::system(("mount -o remount,ro '" + mountPoint.string() + "'").c_str()), 0);
    }

    fs::path mountPoint;
    bool mounted = false;
};

TEST_F(SetupOnSmallFileSystem, AFullDestinationAsksAbortRetryIgnore) {
    // 400000 bytes cannot fit into the 128K, 131072 bytes, of the file system. The description has
    // no SpaceNeeded line, and the shortage shows up during the copy.
    writeFile(dist / "BIG.BIN", setuptest::noiseBytes(400000, 6));
    writeInf({"[App]", "AppName=Full", "DefDir=~/small/dest", "[Disks]", "1=Disk", "[SrcDirs]",
              "1=.", "[DstDirs]", "1=.", "[Files]", "Big, 1 - 1: BIG.BIN, 1: BIG.BIN, N", "[End]"});
    auto setup = start();
    keyboard->press(keyboard->waitFor("DestDirDialog"), keys::kReturn);
    const xcb_window_t box = keyboard->waitFor("messageBox");
    ASSERT_NE(box, 0u) << setup->errors();
    EXPECT_EQ(setup->messages().back(), "Insufficient space on destination drive.")
        << testing::PrintToString(setup->messages());
    keyboard->press(box, keys::kReturn);  // Abort, the first button
    // After Abort the installer goes straight to the closing text, without the question that
    // Cancel asks.
    ASSERT_TRUE(waitUntil(10, [&] { return setup->messages().back() == kNotInstalled; }));
    closingMessage(*setup, kNotInstalled);
    // No temporary file left: only the manifest of the unfinished installation.
    ASSERT_TRUE(fs::exists(mountPoint / "dest/kronodex-setup.manifest"));
    EXPECT_EQ(std::distance(fs::directory_iterator(mountPoint / "dest"), fs::directory_iterator()),
              1);
}

TEST_F(SetupOnSmallFileSystem, AReadOnlyDestinationIsRefused) {
    writeFile(dist / "A.TXT", "a file of the distribution, long enough\n");
    writeInf({"[App]", "AppName=Read-only", "DefDir=~/small/dest", "SpaceNeeded=1", "[Disks]",
              "1=Disk", "[SrcDirs]", "1=.", "[DstDirs]", "1=.", "2=sub", "[Files]",
              "A, 1 - 1: A.TXT, 2: A.TXT, N", "[End]"});
    // These directories must be made before the remount, as the second run needs them to exist.
    fs::create_directories(mountPoint / "ready" / "sub");
    // The test runs as root, for whom permission bits would not prevent writing; a read-only mount
    // does.
    remountReadOnly();
    {
        // The directory cannot be made: message 1008, and the prompt again.
        auto setup = start();
        keyboard->press(keyboard->waitFor("DestDirDialog"), keys::kReturn);
        const xcb_window_t box = keyboard->waitFor("messageBox");
        ASSERT_NE(box, 0u) << setup->errors();
        EXPECT_EQ(setup->messages().back(),
                  "The " + (mountPoint / "dest").string() +
                      " directory cannot be created. Enter another directory or try another "
                      "drive.");
        keyboard->press(box, keys::kReturn);
        ASSERT_TRUE(waitUntil(10, [&] { return keyboard->find("messageBox") == 0; }));
        keyboard->press(keyboard->waitFor("DestDirDialog"), keys::kEscape);
        EXPECT_EQ(setup->wait(20), 1);
        EXPECT_FALSE(fs::exists(mountPoint / "dest"));
    }
    // The directories exist but nothing can be written in them, not even the
    // manifest that must name each file first: said to be that (not 1008, "cannot
    // be created": it exists), and the prompt again.
    writeInf({"[App]", "AppName=Read-only", "DefDir=~/small/ready", "[Disks]", "1=Disk",
              "[SrcDirs]", "1=.", "[DstDirs]", "1=.", "2=sub", "[Files]",
              "A, 1 - 1: A.TXT, 2: A.TXT, N", "[End]"});
    auto setup = start();
    keyboard->press(keyboard->waitFor("DestDirDialog"), keys::kReturn);
    const xcb_window_t box = keyboard->waitFor("messageBox");
    ASSERT_NE(box, 0u) << setup->errors();
    EXPECT_EQ(setup->messages().back(),
              "Setup cannot write in the " + (mountPoint / "ready").string() +
                  " directory. Enter another directory or try another drive.");
    // The box tells the user only that writing failed; the reason, that the manifest could not be
    // written, is on standard error.
    EXPECT_NE(setup->errors().find("cannot record the installation"), std::string::npos);
    keyboard->press(box, keys::kReturn);
    ASSERT_TRUE(waitUntil(10, [&] { return keyboard->find("messageBox") == 0; }));
    keyboard->press(keyboard->waitFor("DestDirDialog"), keys::kEscape);
    EXPECT_EQ(setup->wait(20), 1);
    EXPECT_FALSE(fs::exists(mountPoint / "ready/sub/A.TXT"));
}

}  // namespace

namespace {

TEST_F(SetupBlackBox, WithoutMeterDllTheInstallerEndsWithoutAWord) {
    writeFile(dist / "A.TXT", "a file of the distribution, long enough\n");
    writeInf(oneFileInf("2=sub", "A, 1 - 1: A.TXT, 2: A.TXT, N"));
    // MakeDistribution() has put the library there, so it is removed after SetUp and before the
    // start.
    fs::remove(dist / "Meter.DLL");
    auto setup = start();
    EXPECT_EQ(setup->wait(30), 1);
    // No box is shown; the only trace of the cause is the library's name on standard error.
    EXPECT_TRUE(setup->messages().empty());
    EXPECT_NE(setup->errors().find("Meter.DLL"), std::string::npos) << setup->errors();
    EXPECT_FALSE(fs::exists(home / "dest"));
}

TEST_F(SetupBlackBox, ARunningProgramIsReplacedAndTheUserTold) {
    // The installed program runs (a copy of sleep); the new one replaces it.
    fs::create_directories(home / "dest");
    fs::copy_file("/bin/sleep", home / "dest" / "kronodex");
    // Any program with other contents than sleep would do: the comparison at the end has to tell
    // the new file from the old.
    const std::string newProgram = readFile("/bin/true");
    writeFile(dist / "KRONODEX", newProgram);
    writeInf({"[App]", "AppName=Upgrade", "DefDir=~/dest", "[Disks]", "1=Disk", "[SrcDirs]", "1=.",
              "[DstDirs]", "1=.", "[Files]", "Meter, 1 - 1: KRONODEX, 1: kronodex, N", "[End]"});
    // The child turns into the installed program. Its argument makes it end by itself after 30
    // seconds, even if a failed ASSERT leaves the test before the kill.
    const pid_t running = ::fork();
    if (running == 0) {
        ::execl((home / "dest" / "kronodex").c_str(), "kronodex", "30", nullptr);
        ::_exit(127);
    }
    // Until execl() has taken effect the link still names the test program, and the installer
    // would find the file not in use. The existence test comes first because read_symlink() throws
    // on a missing path. The kernel gives the resolved path, so the comparison needs a temporary
    // directory not reached through a symbolic link.
    ASSERT_TRUE(waitUntil(10, [&] {
        return fs::exists("/proc/" + std::to_string(running) + "/exe") &&
               fs::read_symlink("/proc/" + std::to_string(running) + "/exe") ==
                   home / "dest" / "kronodex";
    }));
    auto setup = start();
    keyboard->press(keyboard->waitFor("DestDirDialog"), keys::kReturn);
    const xcb_window_t told = keyboard->waitFor("messageBox");
    ASSERT_NE(told, 0u) << setup->errors();
    EXPECT_EQ(setup->messages().back(),
              (home / "dest" / "kronodex").string() +
                  " is in use. The new version has been installed; it takes effect when the "
                  "program is started again.");
    keyboard->press(told, keys::kReturn);
    // Waits for the second message, so that closingMessage() does not take the notice for the
    // closing text.
    ASSERT_TRUE(waitUntil(10, [&] { return setup->messages().size() == 2; }));
    closingMessage(*setup, kInstalled);
    EXPECT_TRUE(readFile(home / "dest" / "kronodex") == newProgram);
    // The replaced program must be executable as well as new, or it could not be started again as
    // the notice says.
    EXPECT_EQ(modeOf(home / "dest" / "kronodex"), 0755u);
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
}

}  // namespace

namespace {

TEST_F(SetupBlackBox, ASecondInstallerEndsAtOnce) {
    writeFile(dist / "A.TXT", "a file of the distribution, long enough\n");
    writeInf(oneFileInf("2=sub", "A, 1 - 1: A.TXT, 2: A.TXT, N"));
    auto first = start();
    const xcb_window_t prompt = keyboard->waitFor("DestDirDialog");
    ASSERT_NE(prompt, 0u);
    // Uses the same home and display as the first, which is still waiting in its destination
    // prompt.
    SetupProcess second(program, home, server->displayName());
    EXPECT_EQ(second.wait(20), 1);
    EXPECT_TRUE(second.messages().empty());
    // The first installer must be unaffected: its prompt still takes Escape and ends it in the
    // usual way.
    keyboard->press(prompt, keys::kEscape);
    EXPECT_EQ(first->wait(20), 1);
}

TEST_F(SetupOnSmallFileSystem, TooLittleSpaceNamesTheMountPoint) {
    writeFile(dist / "A.TXT", "a file of the distribution, long enough\n");
    // 1500K are asked for and the file system has 128K, so the check fails before any copying,
    // unlike in the test of the full destination.
    writeInf({"[App]", "AppName=Space", "DefDir=~/small/dest", "SpaceNeeded=1500", "[Disks]",
              "1=Disk", "[SrcDirs]", "1=.", "[DstDirs]", "1=.", "[Files]",
              "A, 1 - 1: A.TXT, 1: A.TXT, N", "[End]"});
    auto setup = start();
    keyboard->press(keyboard->waitFor("DestDirDialog"), keys::kReturn);
    const xcb_window_t box = keyboard->waitFor("messageBox");
    ASSERT_NE(box, 0u) << setup->errors();
    // The whole 128K must still be free, so nothing may have been written before the check. The
    // message names the mount point because the space belongs to it; the destination itself does
    // not exist yet.
    EXPECT_EQ(setup->messages().back(),
              "Drive " + mountPoint.string() +
                  " contains 128K of free disk space. Setup requires a minimum of 1500K. Please "
                  "select another drive.");
    keyboard->press(box, keys::kReturn);
    ASSERT_TRUE(waitUntil(10, [&] { return keyboard->find("messageBox") == 0; }));
    keyboard->press(keyboard->waitFor("DestDirDialog"), keys::kEscape);
    EXPECT_EQ(setup->wait(20), 1);
    EXPECT_FALSE(fs::exists(mountPoint / "dest"));
}

}  // namespace
