// The version-checked install of one file on the simulated platform, with a
// version library whose answers the test scripts.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "platform/simulated/recordingdialoghost.h"
#include "platform/simulated/scriptedmessageboxes.h"
#include "platform/simulated/simulatedfreespace.h"
#include "setup/install/findinstalllocation.h"
#include "setup/install/installonefile.h"
#include "setup/resources/progressdialog.h"
#include "setup/resources/versionconflictdialogids.h"
#include "tests/support/tempdir.h"

namespace {

using namespace setup;
using platform::RecordingDialog;
namespace fs = std::filesystem;

// What the scripted VerInstallFile was asked and answers.
struct InstallCall {
    unsigned flags;
    std::string tmpOnEntry;
};
// Answers are taken from the front, one per call. Once the queue is empty every further call
// returns 0, so a test lists just the results it cares about.
std::deque<std::uint32_t> installResults;
std::vector<InstallCall> installCalls;
// makeTemporaryCopy uses this same name, so the file on disk and the name the scripted library
// reports agree.
std::string tmpNameToGive = "~ver0001";

// Stands in for VerInstallFile without touching the disk: a test that needs a temporary copy must
// create it, and any change to the installed file comes from InstallOneFile itself.
std::uint32_t ScriptedInstall(unsigned flags, const char*, const char*, const char*, const char*,
                              const char*, char* tmpFile, unsigned* tmpFileLen) {
    // The name buffer is copied before anything is written to it, so the record shows what the
    // caller passed in, not what this call hands back.
    installCalls.push_back({flags, tmpFile});
    const std::uint32_t result = installResults.empty() ? 0 : installResults.front();
    if (!installResults.empty()) {
        installResults.pop_front();
    }
    // As with the real library, a name is handed back just when VIF_TEMPFILE is set; otherwise the
    // caller's buffer stays as it was.
    if (result & VIF_TEMPFILE) {
        std::snprintf(tmpFile, *tmpFileLen, "%s", tmpNameToGive.c_str());
    }
    return result;
}

// Both values are read when ScriptedFind is called, and SetUp leaves them alone, so a test sets
// them before each call that depends on them.
unsigned findResult = 0;
std::string findCurrent;
unsigned ScriptedFind(unsigned, const char*, const char*, const char*, char* curDir,
                      unsigned* curDirLen, char* destDir, unsigned*) {
    std::snprintf(curDir, *curDirLen, "%s", findCurrent.c_str());
    std::snprintf(destDir, 80, "%s", "/recommended");
    return findResult;
}

// A size of 0 is how the version API says a file has no version information, so the conflict
// dialog can run here without real versioned files.
std::uint32_t NoVersionSize(const char*, std::uint32_t*) {
    return 0;
}

class InstallOneFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The script and the call record are globals that outlive each fixture object, so what one
        // test leaves behind has to be cleared before the next.
        installResults.clear();
        installCalls.clear();
        library.VerInstallFile = ScriptedInstall;
        library.VerFindFile = ScriptedFind;
        library.GetFileVersionInfoSize = NoVersionSize;
        session.versionLibrary = &library;
        dstDir = dir.path().string();
        progress = std::make_unique<RecordingDialog>(setup::resources::ProgressDialog(), idle);
    }

    // The same temporary directory is passed for both closing arguments, so the installed file
    // "app" and the library's temporary copy are looked for side by side in it.
    InstallOutcome install(unsigned flags = 0) {
        return InstallOneFile(session, *progress, flags, "APP.EX_", "app", "/src", dstDir, dstDir);
    }

    // Leaves a temporary copy where the scripted library says it made one.
    void makeTemporaryCopy(const std::string& bytes = "new") {
        testsupport::writeFile(dir.path() / tmpNameToGive, bytes);
    }

    // The progress dialog needs a behaviour to be built with. This one ignores everything, and it
    // is declared above progress so that it is destroyed after it.
    struct Idle : platform::DialogBehaviour {
        void onInit(platform::DialogWindow&) override {}
        void onCommand(platform::DialogWindow&, int, int) override {}
    } idle;
    testsupport::TempDir dir;
    std::string dstDir;
    platform::RecordingDialogHost dialogs;
    platform::ScriptedMessageBoxes boxes;
    platform::SimulatedFreeSpace space;
    // Built from the three simulated services above. Members are initialised in declaration order,
    // so it must stay below them.
    SetupSession session{SetupServices{dialogs, boxes, space}};
    VersionEntryPoints library;
    std::unique_ptr<RecordingDialog> progress;
};

// Most rows set two error bits and expect the message of the one named first, which pins the order
// of neighbours: out of memory beats file in use (1018), and file in use beats a sharing violation
// (1010). The first four expect 0, meaning no error box; VIF_CANNOTREADSRC is among them because
// InstallOneFile reports it as an outcome of its own.
TEST(InstallErrorTable, TheHighestRowWins) {
    const struct {
        std::uint32_t result;
        int message;
    } cases[] = {
        {0, 0},
        {VIF_TEMPFILE | VIF_SRCOLD, 0},
        {VIF_CANNOTDELETECUR, 0},
        {VIF_CANNOTREADSRC, 0},
        {VIF_WRITEPROT | VIF_FILEINUSE, 1021},
        {VIF_CANNOTREADDST | VIF_OUTOFMEMORY, 1020},
        {VIF_OUTOFMEMORY | VIF_FILEINUSE, 1018},
        {VIF_FILEINUSE | VIF_SHARINGVIOLATION | VIF_TEMPFILE, 1010},
        {VIF_SHARINGVIOLATION | VIF_ACCESSVIOLATION, 1014},
        {VIF_ACCESSVIOLATION | VIF_CANNOTCREATE, 1013},
        {VIF_OUTOFSPACE | VIF_CANNOTRENAME, 1012},
        {VIF_CANNOTRENAME | VIF_CANNOTDELETE, 1017},
        {VIF_CANNOTDELETE | VIF_CANNOTCREATE, 1016},
        {VIF_CANNOTCREATE | VIF_BUFFTOOSMALL, 1015},
        {VIF_BUFFTOOSMALL, 1031},  // a failure here, never "installed"
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InstallErrorMessage(c.result), c.message) << std::hex << c.result;
    }
}

// The order pinned here is code page, then language, then older source, each beating the next,
// while a different type beats the general mismatch bit. VIF_TEMPFILE alone gives 0: a leftover
// copy is not a conflict.
TEST(ConflictReasonTable, TheHighestRowWins) {
    const struct {
        std::uint32_t result;
        int message;
    } cases[] = {
        {VIF_DIFFTYPE | VIF_MISMATCH, 1026},
        {VIF_DIFFCODEPG | VIF_DIFFLANG, 1025},
        {VIF_DIFFLANG | VIF_SRCOLD, 1024},
        {VIF_SRCOLD | VIF_TEMPFILE, 1023},
        {VIF_MISMATCH, 1022},
        {VIF_TEMPFILE, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConflictReasonMessage(c.result), c.message) << std::hex << c.result;
    }
}

TEST_F(InstallOneFileTest, NoErrorAndNoConflictIsInstalledWithoutAWord) {
    // The result is not zero, but this bit has no message in the error table, so the install still
    // counts as done.
    installResults = {VIF_CANNOTDELETECUR};
    EXPECT_EQ(install(), InstallDone);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(InstallOneFileTest, AbortRetryIgnore) {
    // Retry deletes the temporary copy and calls again with the same flags.
    installResults = {VIF_SHARINGVIOLATION | VIF_TEMPFILE, 0};
    // The file must really exist, or the check below that Retry deleted it would prove nothing.
    makeTemporaryCopy();
    boxes.queueAnswer(platform::IDRETRY);
    EXPECT_EQ(install(VIFF_DONTDELETEOLD), InstallDone);
    ASSERT_EQ(installCalls.size(), 2u);
    // A nonzero flag is passed in so that a retry which dropped it, or added the force flag, would
    // fail here.
    EXPECT_EQ(installCalls[1].flags, unsigned(VIFF_DONTDELETEOLD));
    EXPECT_FALSE(fs::exists(dir.path() / tmpNameToGive));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "A sharing violation occurred.");
    EXPECT_EQ(boxes.shown()[0].style,
              unsigned(platform::MB_ABORTRETRYIGNORE | platform::MB_ICONQUESTION));
    EXPECT_EQ(boxes.shown()[0].ownerDialog, "ProgressDialog");

    for (const auto& [answer, outcome] : {std::pair{int(platform::IDIGNORE), InstallSkipped},
                                          std::pair{int(platform::IDABORT), InstallAbort}}) {
        // The retry above left two calls on record. Starting again from none lets the count of 1
        // show that neither Ignore nor Abort calls the library again.
        installCalls.clear();
        installResults = {VIF_OUTOFSPACE};
        boxes.queueAnswer(answer);
        EXPECT_EQ(install(), outcome);
        EXPECT_EQ(installCalls.size(), 1u);
    }
}

// Even when the user answers Ignore, the outcome is InstallSkipped and not InstallDone, since the
// library reported that it could not complete its work.
TEST_F(InstallOneFileTest, ATemporaryNameTooLongIsNeverInstalled) {
    installResults = {VIF_BUFFTOOSMALL};
    boxes.queueAnswer(platform::IDIGNORE);
    EXPECT_EQ(install(), InstallSkipped);
    EXPECT_EQ(boxes.shown().at(0).text, "The temporary file's name is too long for Setup.");
}

// The outcome differs from both skip and abort, and no box appears here, which leaves it to the
// caller to ask for the disk.
TEST_F(InstallOneFileTest, AnUnreadableSourceAsksForTheDisk) {
    installResults = {VIF_CANNOTREADSRC};
    EXPECT_EQ(install(), InstallNoSource);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(InstallOneFileTest, AFileInUseIsReplacedAndTheUserTold) {
    testsupport::writeFile(dir.path() / "app", "old program");
    makeTemporaryCopy("new program");
    // In the error table VIF_FILEINUSE leads to message 1010, but with a temporary copy present
    // InstallOneFile finishes the job: the copy's bytes end up in "app", the copy is gone, and the
    // one box is a notice instead of a question.
    installResults = {VIF_FILEINUSE | VIF_TEMPFILE};
    EXPECT_EQ(install(), InstallDone);
    EXPECT_EQ(testsupport::readFile(dir.path() / "app"), "new program");
    EXPECT_FALSE(fs::exists(dir.path() / tmpNameToGive));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              (dir.path() / "app").string() +
                  " is in use. The new version has been installed; it takes effect when the "
                  "program is started again.");
}

TEST_F(InstallOneFileTest, TheConflictDialogsThreeWaysOut) {
    // Install new file: the next call is forced.
    installResults = {VIF_SRCOLD | VIF_TEMPFILE, 0};
    dialogs.queueScript("VersionConflictDialog",
                        [](RecordingDialog& d) { d.click(resources::kInstallNewButton); });
    EXPECT_EQ(install(), InstallDone);
    ASSERT_EQ(installCalls.size(), 2u);
    // install() passes 0 here, so the force flag must be the whole value of the second call's
    // flags.
    EXPECT_EQ(installCalls[1].flags, unsigned(VIFF_FORCEINSTALL));
    // The name from the first answer has to be still in the buffer on the forced call. Clearing it
    // between the calls would leave the library unable to tell which copy to remove.
    EXPECT_EQ(installCalls[1].tmpOnEntry, tmpNameToGive) << "the library removes it";
    const auto* run = dialogs.lastRun("VersionConflictDialog");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->owner, "ProgressDialog");
    EXPECT_EQ(run->atInit.text(resources::kConflictReason),
              "The new file is older than the existing file.");
    // Checked before the next install, so this is one beep for one conflict.
    EXPECT_EQ(boxes.beeps(), 1);

    // Keep existing file: the temporary copy goes, the file is skipped.
    makeTemporaryCopy();
    // Two reasons apply at once. Language stands above age in the reason table, so the dialog
    // speaks of languages and not of an older file.
    installResults = {VIF_DIFFLANG | VIF_SRCOLD | VIF_TEMPFILE};
    dialogs.queueScript("VersionConflictDialog",
                        [](RecordingDialog& d) { d.click(resources::kKeepExistingButton); });
    EXPECT_EQ(install(), InstallSkipped);
    EXPECT_FALSE(fs::exists(dir.path() / tmpNameToGive));
    EXPECT_EQ(dialogs.lastRun("VersionConflictDialog")->atInit.text(resources::kConflictReason),
              "Existing and new files are different languages.");

    // Abort Setup asks; No keeps the dialog, Yes ends it; Escape and Close do nothing.
    installResults = {VIF_MISMATCH | VIF_TEMPFILE};
    // Answers are used in the order queued: No meets the first click on Abort Setup, Yes the
    // second.
    boxes.queueAnswer(platform::IDNO);
    boxes.queueAnswer(platform::IDYES);
    dialogs.queueScript("VersionConflictDialog", [](RecordingDialog& d) {
        // Had Escape or Close asked the question too, they would have used up the queued answers
        // and the box count below would not be 2.
        d.pressEscape();
        d.close();
        d.click(resources::kAbortSetupButton);
        EXPECT_FALSE(d.ended());
        d.click(resources::kAbortSetupButton);
    });
    // The test relies on clear() leaving the queued answers in place, since both were queued above
    // and are still needed.
    boxes.clear();
    EXPECT_EQ(install(), InstallAbort);
    EXPECT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].ownerDialog, "VersionConflictDialog");
}

// Without the dialog the user has made no choice, so the install stops instead of forcing or
// skipping the file.
TEST_F(InstallOneFileTest, AConflictDialogThatCannotBeShownIsAFailure) {
    installResults = {VIF_SRCOLD | VIF_TEMPFILE};
    dialogs.refuseNext("VersionConflictDialog");
    EXPECT_EQ(install(), InstallAbort);
}

// A current directory counts only together with VFF_CURNEDEST: "/elsewhere" with that flag keeps
// the old copy, while the same flag with an empty directory installs as usual.
TEST_F(InstallOneFileTest, TheLocationOutcomes) {
    std::string directory = "/proposed";
    std::string current;
    const struct {
        unsigned result;
        std::string current;
        LocateOutcome outcome;
    } cases[] = {
        {0, "", LocateInstall},
        {VFF_CURNEDEST, "/elsewhere", LocateKeepOld},
        {VFF_CURNEDEST, "", LocateInstall},
        {VFF_BUFFTOOSMALL, "", LocateAbort},
        // A copy in use is replaced on this platform, not skipped.
        {VFF_FILEINUSE, "", LocateInstall},
        {VFF_FILEINUSE | VFF_CURNEDEST, "/elsewhere", LocateKeepOld},
    };
    for (const auto& c : cases) {
        findResult = c.result;
        findCurrent = c.current;
        // The previous case left "/recommended" here. Without the reset, the check below could
        // pass even if the call wrote nothing.
        directory = "/proposed";
        EXPECT_EQ(FindInstallLocation(library, false, "app", directory, current), c.outcome)
            << c.result;
        // After an abort the two output strings are not checked, so callers should not count on
        // them.
        if (c.outcome != LocateAbort) {
            EXPECT_EQ(directory, "/recommended");
            EXPECT_EQ(current, c.current);
        }
    }
}

}  // namespace
