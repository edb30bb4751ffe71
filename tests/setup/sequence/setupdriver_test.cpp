// The installer's main sequence on the simulated platform, with the real version
// library installing into temporary folders.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/simulated/recordingdialoghost.h"
#include "platform/simulated/scriptedmessageboxes.h"
#include "platform/simulated/simulatedfreespace.h"
#include "setup/driver/setupdriver.h"
#include "setup/driver/startdialogs.h"
#include "setup/install/pathsafety.h"
#include "setup/resources/destdirdialog.h"
#include "setup/resources/destdirdialogids.h"
#include "setup/resources/progressdialogids.h"
#include "setup/session/setuppaths.h"
#include "setup/verlib/verlib.h"
#include "tests/support/tempdir.h"

namespace {

using namespace setup;
using platform::RecordingDialog;
namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

// The closing texts are compared whole with what the message boxes recorded, so the space that
// ends a literal's first part belongs to the expected message.
constexpr const char* kInstalled =
    "Setup has installed the software successfully and added the application(s) to the "
    "Program Manager.";
constexpr const char* kNotAdded =
    "Setup has installed the software successfully but could not add the application(s) to "
    "the Program Manager.";
constexpr const char* kNotInstalled =
    "The software has not been successfully installed. You must run Setup again before using "
    "the software.";

// Built once and kept for the life of the process, so the pointer that bindVersionLibrary hands
// out stays valid across sessions. The entries are the real functions, which is why these tests
// can look for real files afterwards.
const VersionEntryPoints& realLibrary() {
    static const VersionEntryPoints library = [] {
        VersionEntryPoints l;
        l.VerFindFile = ::VerFindFile;
        l.VerInstallFile = ::VerInstallFile;
        l.GetFileVersionInfoSize = ::GetFileVersionInfoSize;
        l.GetFileVersionInfo = ::GetFileVersionInfo;
        l.VerLanguageName = ::VerLanguageName;
        l.VerQueryValue = ::VerQueryValue;
        return l;
    }();
    return library;
}

// The callbacks given to the program capture this and read the result members when they are
// called. A test can therefore change meterResult, versionResult or progmanResult after SetUp, or
// between two runs, and the next run sees the new value.
class SetupSequence : public ::testing::Test {
protected:
    void SetUp() override {
        dist = dir.path() / "dist";
        fs::create_directories(dist);
        // The home folder is the temporary one, so a DefDir of ~/dest installs below it and never
        // in the real home.
        session.homeDirectory = dir.path().string();
        program.programDirectory = dist.string();
        program.loadMeterLibrary = [this] {
            events.push_back("load meter");
            return meterResult;
        };
        program.bindVersionLibrary = [this](const std::string& root,
                                            const VersionEntryPoints*& library) {
            events.push_back("bind " + root);
            // A load error goes with a null library, a good handle with the real entry points. The
            // handle is returned either way, and the sequence has to tell the two apart by its
            // value.
            library = platform::isLoadError(versionResult) ? nullptr : &realLibrary();
            return versionResult;
        };
        // Nothing is unloaded here; the handle is written down so that a test can check what is
        // freed and in which order.
        program.freeLibrary = [this](platform::ModuleHandle handle) {
            events.push_back("free " + std::to_string(handle));
        };
        program.addProgmanGroup = [this](const SetupInf&) { return progmanResult; };
    }

    // The app text must bring its own line ends, the last one included, because the first of the
    // further lines follows it directly. Those lines get theirs here: "[Disks]" becomes
    // "[Disks]\r\n".
    void writeInf(const std::string& app, const std::vector<std::string>& more) {
        std::string text = "[App]\r\n" + app;
        for (const std::string& line : more) {
            text += line + "\r\n";
        }
        writeFile(dist / "SETUP.INF", text + "[End]\r\n");
    }

    // A description with two directories and two files, the destination given.
    void writeSimpleInf(const std::string& destination, const std::string& spaceNeeded = "10") {
        // Both files lie directly in dist, which source directory 1 (".") stands for. A test that
        // removes one of them afterwards makes Setup ask for the disk.
        writeFile(dist / "ONE.TXT", "the first file of the distribution\n");
        writeFile(dist / "TWO.TXT", "the second file of the distribution\n");
        // The number before the second file name picks the entry of [DstDirs]: TWO.TXT has 2,
        // which is sub, so it ends up as dest/sub/TWO.TXT, while ONE.TXT has 1 and lands in dest
        // itself.
        writeInf(
            "AppName=Simple\r\nDefDir=" + destination + "\r\nSpaceNeeded=" + spaceNeeded + "\r\n",
            {"[Disks]", "1=Disk 1", "[SrcDirs]", "1=.", "[DstDirs]", "1=.", "2=sub", "[Files]",
             "One, 1 - 1: ONE.TXT, 1: ONE.TXT, N", "Two, 1 - 1: TWO.TXT, 2: TWO.TXT, N"});
    }

    // Runs on the fixture's own session, with no other instance running. A test that needs an
    // unused session for a second run makes one and calls RunSetup itself.
    int run() { return RunSetup(session, program, false); }

    // The messages in the order shown. Comparing the whole vector also proves that no further box
    // came up, but boxes must be cleared between runs or the earlier texts are still in it.
    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const auto& box : boxes.shown()) {
            result.push_back(box.text);
        }
        return result;
    }

    testsupport::TempDir dir;
    fs::path dist;
    platform::RecordingDialogHost dialogs;
    platform::ScriptedMessageBoxes boxes;
    platform::SimulatedFreeSpace space;
    // Initialised from the three services above, so it has to be declared after them; members are
    // also destroyed in reverse order, which ends the session before the services it was given.
    SetupSession session{SetupServices{dialogs, boxes, space}};
    SetupProgram program;
    std::vector<std::string> events;
    // The two handles differ so that "free 100" and "free 200" in the events tell the libraries
    // apart, and neither may be a value that isLoadError takes for a failure.
    platform::ModuleHandle meterResult = 100;
    platform::ModuleHandle versionResult = 200;
    bool progmanResult = true;
};

TEST_F(SetupSequence, InstallsAndEndsWithTheRightClosingMessage) {
    writeSimpleInf("~/dest");
    // A script has to be queued before the run, since RunSetup does not return until the dialogs
    // are over. The checks inside it run while the dialog is open.
    dialogs.queueScript("DestDirDialog", [this](RecordingDialog& d) {
        EXPECT_EQ(d.text(resources::kDestDirEdit), "~/dest");
        EXPECT_EQ(d.control(resources::kDestDirEdit)->textLimit, kPathFieldLimit);
        EXPECT_EQ(d.state().caption, "Simple");
        // Centred across, a third of the free height down.
        EXPECT_EQ(d.state().x, (1024 - d.frameSize().width) / 2);
        EXPECT_EQ(d.state().y, (768 - d.frameSize().height) / 3);
        d.click(resources::kDestDirOk);
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(texts(), std::vector<std::string>{kInstalled});
    EXPECT_EQ(boxes.shown()[0].style,
              unsigned(platform::MB_OK | platform::MB_ICONASTERISK | platform::MB_TASKMODAL));
    EXPECT_EQ(readFile(dir.path() / "dest" / "sub" / "TWO.TXT"),
              "the second file of the distribution\n");
    // The destination dialog is missing from this list because it is run modally.
    EXPECT_EQ(dialogs.modelessNames(),
              (std::vector<std::string>{"InitializingDialog", "ProgressDialog"}));
    // The libraries are freed in the reverse order of loading: the version library (200) first,
    // then the meter (100). The root handed to the binding is the program directory with a slash
    // added.
    EXPECT_EQ(events, (std::vector<std::string>{"load meter", "bind " + dist.string() + "/",
                                                "free 200", "free 100"}));
    std::string itemText, path;
    // The description has no [PM Info] section, so the very first index is already past the end.
    EXPECT_EQ(session.inf.GetPmItem(0, itemText, path), -1);  // no items listed

    // The menu step failing after a complete copy: 1007, not 1005.
    SetupSession again{SetupServices{dialogs, boxes, space}};
    // SetUp gave the home folder to the fixture's session alone; a session made in a test needs it
    // set again for ~ to mean the temporary folder.
    again.homeDirectory = dir.path().string();
    progmanResult = false;
    boxes.clear();
    // Control 1 is OK and 2 is Cancel, as with IDOK and IDCANCEL in Windows. Accepting the default
    // again installs over the files of the first run.
    dialogs.queueScript("DestDirDialog", [](RecordingDialog& d) { d.click(1); });
    EXPECT_EQ(RunSetup(again, program, false), 0);
    EXPECT_EQ(texts(), std::vector<std::string>{kNotAdded});
}

}  // namespace

namespace {

TEST_F(SetupSequence, FreeSpaceIsComparedIn64Bits) {
    // SpaceNeeded counts in K: 2048 is 2 MiB, or 2097152 bytes.
    writeSimpleInf("~/dest", "2048");
    // 4 GiB and 1 MiB free is room for 2 MiB; 1 MiB is not.
    space.answer = {true, (std::uint64_t(4) << 30) + (std::uint64_t(1) << 20), "/media/big"};
    dialogs.queueScript("DestDirDialog", [](RecordingDialog& d) { d.click(1); });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(texts(), std::vector<std::string>{kInstalled});

    // 1048576 bytes, which the message gives as 1024K.
    space.answer = {true, std::uint64_t(1) << 20, "/media/small"};
    boxes.clear();
    SetupSession again{SetupServices{dialogs, boxes, space}};
    again.homeDirectory = dir.path().string();
    dialogs.queueScript("DestDirDialog", [](RecordingDialog& d) { d.click(1); });
    // Too little space brings the destination dialog back, so a second script is needed; it
    // cancels, which ends the run without a closing message.
    dialogs.queueScript("DestDirDialog", [](RecordingDialog& d) {
        EXPECT_EQ(d.text(resources::kDestDirEdit), "~/dest") << "DefDir again";
        d.click(2);
    });
    EXPECT_EQ(RunSetup(again, program, false), 0);
    EXPECT_EQ(texts(), std::vector<std::string>{
                           "Drive /media/small contains 1024K of free disk space. Setup requires "
                           "a minimum of 2048K. Please select another drive."});
}

TEST_F(SetupSequence, StartFailures) {
    writeSimpleInf("~/dest");
    // No Meter.DLL: the end at once, without a message.
    meterResult = platform::kLoadFileNotFound;
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(boxes.shown().empty());
    // The meter is loaded before the version library is bound, and a handle that reports an error
    // is not freed.
    EXPECT_EQ(events, std::vector<std::string>{"load meter"});

    // No version library: message 1001; Meter.DLL is freed.
    meterResult = 100;
    versionResult = platform::kLoadInvalidLibrary;
    // Only the events need clearing here, as the run before showed no box.
    events.clear();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(texts(), std::vector<std::string>{"Cannot initialize Setup."});
    EXPECT_EQ(events.back(), "free 100");

    // Another instance: nothing at all.
    events.clear();
    boxes.clear();
    // The last argument says that another instance is running. It is looked at before the meter is
    // loaded, so the events stay empty.
    EXPECT_EQ(RunSetup(session, program, true), 0);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(SetupSequence, ADestinationWhoseParentIsMissingIsAskedForAgain) {
    writeSimpleInf("~/no/such/parent");
    dialogs.queueScript("DestDirDialog", [](RecordingDialog& d) { d.click(1); });
    // The prompt comes back after the message; Cancel is what ends the loop.
    dialogs.queueScript("DestDirDialog", [](RecordingDialog& d) { d.click(2); });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(texts(), std::vector<std::string>{
                           "The " + (dir.path() / "no/such/parent").string() +
                           " directory cannot be created. Enter another directory or try "
                           "another drive."});
    // The failure shows up when the directory is to be made, after the destination dialog has
    // closed, so the progress dialog owns the box.
    EXPECT_EQ(boxes.shown()[0].ownerDialog, "ProgressDialog");
    // Not even the topmost missing level may be created on the way to the refusal.
    EXPECT_FALSE(fs::exists(dir.path() / "no"));
}

TEST_F(SetupSequence, CancelWhileTheTreeIsMadePromptsAgain) {
    writeFile(dist / "ONE.TXT", "the first file of the distribution\n");
    writeInf("AppName=Tree\r\nDefDir=~/tree\r\nShowSubDirCreateStats=Y\r\n",
             {"[Disks]", "1=Disk 1", "[SrcDirs]", "1=.", "[DstDirs]", "1=a", "2=a/b", "3=c",
              "[Files]", "One, 1 - 1: ONE.TXT, 1: ONE.TXT, N"});
    // Answers the question that the click on Cancel raises further down; it must be waiting before
    // the run begins.
    boxes.queueAnswer(platform::IDYES);
    dialogs.queueScript("DestDirDialog", [this](RecordingDialog& d) {
        // Cancel is clicked before the second directory is made.
        dialogs.queuePumpAction([] {});
        // The empty action before this one lets one pump of the messages pass, so that directory a
        // is made first and the click comes ahead of a/b. A change in how often the sequence pumps
        // would move the click.
        dialogs.queuePumpAction([this] {
            RecordingDialog* progress = dialogs.openDialog("ProgressDialog");
            // ASSERT_NE leaves this lambda only, not the test, but that is enough to keep the
            // lines below from using a null pointer.
            ASSERT_NE(progress, nullptr);
            EXPECT_TRUE(progress->state().shown) << "ShowSubDirCreateStats shows it";
            EXPECT_EQ(progress->property(resources::kProgressMeter, "Total"), 4);
            EXPECT_TRUE(progress->click(resources::kProgressCancel));
        });
        d.click(resources::kDestDirOk);
    });
    dialogs.queueScript("DestDirDialog", [](RecordingDialog& d) { d.click(2); });
    EXPECT_EQ(run(), 0);
    // What was made before the cancel stays on the disk; only the directories still to come are
    // left out.
    EXPECT_TRUE(fs::exists(dir.path() / "tree" / "a"));
    EXPECT_FALSE(fs::exists(dir.path() / "tree" / "a" / "b"));
    EXPECT_FALSE(fs::exists(dir.path() / "tree" / "c"));
    EXPECT_EQ(texts(), std::vector<std::string>{
                           "Setup has not completed installing the software. Are you sure you "
                           "want to cancel?"});
}

TEST_F(SetupSequence, ADiskPromptThatCannotBeShownIsAFailure) {
    writeSimpleInf("~/dest");
    fs::remove(dist / "TWO.TXT");
    dialogs.queueScript("DestDirDialog", [](RecordingDialog& d) { d.click(1); });
    // The missing TWO.TXT makes Setup want the disk prompt, and the host refuses to open it. That
    // has to end in the failure message, not in silence as when the user cancels.
    dialogs.refuseNext("DiskPromptDialog");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(texts(), std::vector<std::string>{kNotInstalled});
}

TEST_F(SetupSequence, TheDiskPromptTakesThePathAsTyped) {
    writeSimpleInf("~/dest");
    fs::remove(dist / "TWO.TXT");
    // The blank and the capitals in the folder's name show that the typed path is neither split
    // nor changed in case.
    fs::create_directories(dir.path() / "Disk Two");
    writeFile(dir.path() / "Disk Two" / "TWO.TXT", "from the second disk\n");
    dialogs.queueScript("DestDirDialog", [](RecordingDialog& d) { d.click(1); });
    dialogs.queueScript("DiskPromptDialog", [this](RecordingDialog& d) {
        // Field 105 starts with the current source root, and 102 shows the name that [Disks] gives
        // to disk 1.
        EXPECT_EQ(d.text(105), dist.string() + "/");
        EXPECT_EQ(d.text(102), "Disk 1");
        d.type(105, "");
        EXPECT_FALSE(d.isEnabled(1)) << "OK is greyed while the field is empty";
        d.type(105, "~/Disk Two");
        d.click(1);
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(dialogs.lastRun("DiskPromptDialog")->owner, "ProgressDialog");
    EXPECT_EQ(boxes.beeps(), 1) << "the disk prompt beeps";
    EXPECT_EQ(readFile(dir.path() / "dest" / "sub" / "TWO.TXT"), "from the second disk\n");
    // The typed path becomes the session's source root, with ~ replaced by the home folder and a
    // slash added at the end.
    EXPECT_EQ(session.SourceRoot, (dir.path() / "Disk Two").string() + "/");
}

// Blanks around the path and a slash at its end go, while a lone "/" stays. In "/a/./b/../c" the
// dot is dropped and ".." takes b away, which leaves "/a/c".
TEST(QualifyUserPath, KeepsTheCaseAndStartsAtHome) {
    const struct {
        std::string typed, path;
    } cases[] = {
        {"/home/Alice/Apps", "/home/Alice/Apps"},
        {"  /opt/Kronodex/  ", "/opt/Kronodex"},
        {"~", "/home/alice"},
        {"~/Tick Wise", "/home/alice/Tick Wise"},
        {"Apps/kx", "/home/alice/Apps/kx"},
        {"/a/./b/../c", "/a/c"},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QualifyUserPath(c.typed, "/home/alice"), c.path) << c.typed;
    }
    // Nothing but blanks gives no path at all, and is not taken as the home folder the way "~" is.
    EXPECT_EQ(QualifyUserPath("   ", "/home/alice"), std::nullopt);
}

TEST(ContainedPaths, WhatStaysBelowItsDirectory) {
    // Both kinds of slash separate the parts, and ".." counts only as a whole part: "..x" and
    // "x.." are ordinary names.
    for (const char* path : {".", "docs", "docs\\more", "a/b", "..x", "x.."}) {
        EXPECT_TRUE(IsContainedRelativePath(path)) << path;
    }
    // "a/../../b" goes down one level and up two, so it ends above its start. The empty path is
    // refused although "." is accepted.
    for (const char* path : {"", "..", "..\\..\\x", "a/../../b", "/etc/x", "\\x", "C:\\x"}) {
        EXPECT_FALSE(IsContainedRelativePath(path)) << path;
    }
    EXPECT_TRUE(IsBareFileName("APP.EXE"));
    for (const char* name : {"", ".", "..", "a/b", "..\\x"}) {
        EXPECT_FALSE(IsBareFileName(name)) << name;
    }
}

// The comparison goes by whole parts, not characters: "/home/a/destination" begins with the text
// "/home/a/dest" and yet is its neighbour. The directory itself counts as within, and the root
// holds whatever is absolute.
TEST(ContainedPaths, WhatLiesWithinADirectory) {
    const struct {
        const char* path;
        const char* directory;
        bool within;
    } cases[] = {
        {"/home/a/dest", "/home/a/dest", true},
        {"/home/a/dest/sub/x", "/home/a/dest", true},
        {"/home/a/destination", "/home/a/dest", false},
        {"/etc/passwd", "/home/a/dest", false},
        {"/home/a", "/home/a/dest", false},
        {"/", "/home/a/dest", false},
        {"/anything", "/", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsWithinDirectory(c.path, c.directory), c.within)
            << c.path << " in " << c.directory;
    }
}

// A folder of SETUP.INF that a link in the chosen destination leads outside is
// found before anything is made; one that stays inside is not.
TEST(ContainedPaths, ALinkInTheDestinationLeadingOutsideIsFound) {
    testsupport::TempDir dir;
    const fs::path dest = dir.path() / "dest";
    fs::create_directories(dest / "real");
    fs::create_directories(dir.path() / "elsewhere");
    fs::create_directory_symlink(dir.path() / "elsewhere", dest / "out");
    fs::create_directory_symlink(dest / "real", dest / "in");
    const auto escaping = [&](const std::string& dstDir) {
        SetupInf inf;
        // EXPECT_EQ rather than ASSERT_EQ, since an ASSERT cannot be used in a lambda that returns
        // a value.
        EXPECT_EQ(ParseSetupInf("[DstDirs]\r\n1=" + dstDir + "\r\n[End]\r\n", inf, nullptr),
                  InfLoaded);
        return FindEscapingDestination(inf, dest.string());
    };
    // The answer is the path as named below the destination, not the place the link points to.
    EXPECT_EQ(escaping("out"), (dest / "out").string());
    // The folder deeper does not exist; the link above it is enough for the path to be found. A
    // missing folder with no such link, as in the last check, is no reason to refuse.
    EXPECT_EQ(escaping("out\\deeper"), (dest / "out/deeper").string());
    EXPECT_EQ(escaping("in"), std::nullopt);
    EXPECT_EQ(escaping("new\\folder"), std::nullopt);
}

TEST(DestDirDialog, ALongPathIsTakenWhole) {
    platform::RecordingDialogHost dialogs;
    platform::ScriptedMessageBoxes boxes;
    platform::SimulatedFreeSpace space;
    SetupSession session{SetupServices{dialogs, boxes, space}};
    session.homeDirectory = "/home/alice";
    DestDirDialogBehaviour behaviour(session);
    // The slash and kPathFieldLimit - 1 letters fill the field exactly, so the four characters of
    // "more" typed after them must be cut off.
    const std::string longPath = "/" + std::string(kPathFieldLimit - 1, 'p');
    dialogs.queueScript("DestDirDialog", [&](RecordingDialog& d) {
        d.type(resources::kDestDirEdit, longPath + "more");
        EXPECT_EQ(d.text(resources::kDestDirEdit), longPath) << "the field's limit";
        d.click(resources::kDestDirOk);
    });
    EXPECT_EQ(dialogs.runModal(resources::DestDirDialog(), behaviour), 1);
    EXPECT_EQ(session.DestDir, longPath) << "read back at the same length";
}

// A typed relative path starts at the home folder; the qualified destination may
// be exactly as long as the longest allowed, and not one character longer.
TEST(DestDirDialog, TheLongestDestinationIsTakenAndOneMoreRefused) {
    for (const std::size_t extra : {std::size_t(0), std::size_t(1)}) {
        platform::RecordingDialogHost dialogs;
        platform::ScriptedMessageBoxes boxes;
        platform::SimulatedFreeSpace space;
        SetupSession session{SetupServices{dialogs, boxes, space}};
        const std::string typed = "tick";
        // The 2 stands for the slash in front and the one that joins the typed name. With tick (4)
        // the home folder has kMaxDestDirLength - 5 + extra characters, and the whole path 5 more:
        // the limit itself, or one above it.
        session.homeDirectory =
            "/" + std::string(kMaxDestDirLength - typed.size() - 2 + extra, 'h');
        DestDirDialogBehaviour behaviour(session);
        dialogs.queueScript("DestDirDialog", [&](RecordingDialog& d) {
            d.type(resources::kDestDirEdit, typed);
            d.click(resources::kDestDirOk);
            // A refused path leaves the dialog open, so it is cancelled here to let the modal run
            // return, with 2.
            if (!d.ended()) {
                d.click(resources::kDestDirCancel);
            }
        });
        const int result = dialogs.runModal(resources::DestDirDialog(), behaviour);
        if (extra == 0) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(session.DestDir, session.homeDirectory + "/" + typed);
            EXPECT_EQ(session.DestDir.size(), kMaxDestDirLength);
            EXPECT_TRUE(boxes.shown().empty());
        } else {
            EXPECT_EQ(result, 2);
            EXPECT_EQ(boxes.shown().size(), 1u);
        }
    }
}

}  // namespace

namespace {

// A refused entry is named with its line, and a control character is said to be
// one instead of leading outside; nothing is written for either.
TEST_F(SetupSequence, ARefusedEntryIsNamedWithItsLineAndWhy) {
    writeFile(dist / "ONE.TXT", "the first file of the distribution\n");
    const std::string outside = "which leads outside the installation's directories.";
    const std::string control = "which holds a control character, which Setup does not take";
    // A control character appears as ? in the expected name. The hex escapes end where they should
    // because z and N are no hex digits; a letter from a to f there would be read as part of the
    // number.
    const struct {
        std::string dstDir, fileLine, named, why;
    } cases[] = {
        // Lines 1-4 are [App] and its keys; [DstDirs] is line 9, its entry line 11,
        // the [Files] entry line 13.
        {"2=..\\x", "One, 1 - 1: ONE.TXT, 2: ONE.TXT, N", "[DstDirs] ..\\x on line 11", outside},
        {"2=a\x01z", "One, 1 - 1: ONE.TXT, 2: ONE.TXT, N", "[DstDirs] a?z on line 11", control},
        {"2=sub", "One, 1 - 1: ONE.TXT, 2: O\x1bNE.TXT, N", "[Files] O?NE.TXT on line 13", control},
        {"2=sub", "One, 1 - 1: ONE.TXT, 2: ../ONE.TXT, N", "[Files] ../ONE.TXT on line 13",
         outside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        // The line numbers expected above depend on this layout, three keys and then one entry in
        // each of [Disks] and [SrcDirs]. A line added before [Files] shifts them.
        writeInf("AppName=Hostile\r\nDefDir=~/dest\r\nSpaceNeeded=1\r\n",
                 {"[Disks]", "1=Disk 1", "[SrcDirs]", "1=.", "[DstDirs]", "1=.", c.dstDir,
                  "[Files]", c.fileLine});
        boxes.clear();
        SetupSession fresh{SetupServices{dialogs, boxes, space}};
        EXPECT_EQ(RunSetup(fresh, program, false), 0);
        // Stops the test unless there is exactly one message, as the next line reads the first.
        ASSERT_EQ(texts().size(), 1u);
        // rfind with position 0 finds the text only at the very start, so this compares the
        // beginning of the message and leaves the rest open.
        EXPECT_EQ(texts()[0].rfind("SETUP.INF names " + c.named + ", " + c.why, 0), 0u)
            << texts()[0];
        EXPECT_FALSE(fs::exists(dir.path() / "dest"));
    }
}

// A destination too long for a menu item's recorded directory installs the files
// but ends in 1007, not in the success that promises the menu entries.
TEST_F(SetupSequence, AMenuItemThatCannotBeRecordedIsNoSuccess) {
    writeFile(dist / "APP.EXE", "the program of the distribution\n");
    writeInf("AppName=Long\r\nDefDir=~/dest\r\n",
             {"[Disks]", "1=Disk 1", "[SrcDirs]", "1=.", "[DstDirs]", "1=.", "[Files]",
              "App, 1 - 1: APP.EXE, 1: APP.EXE, N", "[PM Info]", "APP.EXE, The program"});
    dialogs.queueScript("DestDirDialog", [](RecordingDialog& d) {
        // The recorded directory is longer than these 90 letters, since ~ is replaced by the home
        // folder.
        d.type(resources::kDestDirEdit, "~/" + std::string(90, 'd'));
        d.click(1);
    });
    EXPECT_EQ(run(), 0);
    // progmanResult is still true, so this ending comes from the item that could not be recorded
    // and not from a failing menu step.
    EXPECT_EQ(texts(), std::vector<std::string>{kNotAdded});
    EXPECT_TRUE(fs::exists(dir.path() / std::string(90, 'd') / "APP.EXE"));
}

}  // namespace
