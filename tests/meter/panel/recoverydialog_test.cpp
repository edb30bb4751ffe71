// The start after a run that ended during a session, with the recovery dialog
// the control panel links in.
#include "meter/panel/recoverydialog.h"

#include <gtest/gtest.h>

#include "meter/engine/recovery.h"
#include "meter/engine/sessionlog.h"
#include "meter/panel/controlpanel.h"
#include "meter/resources/dialogupdateids.h"
#include "tests/meter/engine/meterfixture.h"

using namespace meter::resources::dialogupdate;
using metertest::Local;

namespace {

const platform::CalendarTime kLogOn = Local(1995, 12, 3, 19, 59, 12);
const platform::CalendarTime kBackup = Local(1995, 12, 3, 20, 54, 12);
// The interrupted session's LOGON as recovery writes it where the log lacks it.
constexpr const char* kLogOnEntry = "LOGON  -> Sun Dec 03 19:59:12 1995\r\r\n";

class RecoveryTest : public metertest::MeterTest {
protected:
    RecoveryTest() {
        beforeCreate = [](meter::Meter& m) { meter::InstallControlPanel(m); };
    }
    // The dialog is opened and filled, then answered: Ok pressed, or Escape
    // (which does nothing; then the window is closed).
    void answerDialog(int button) {
        dialogs.queueScript("DialogUpdate", [button](platform::RecordingDialog& d) {
            EXPECT_EQ(d.dialogTemplate().caption, "Kronodex Backup Message");
            if (button == platform::IDOK) {
                d.click(kOk);
            } else {
                d.pressEscape();
            }
        });
    }
    void interrupted(int backup, platform::CalendarTime backupTime) {
        writeCurrentSettings("[Status]\nBackup=" + std::to_string(backup) +
                             "\n[LastLogON]\nTime=" + std::to_string(kLogOn) +
                             "\nBackupTime=" + std::to_string(backupTime) + "\n");
    }
    // A text of the dialog as the last one shown left it.
    std::string shown(int id) const {
        const auto* run = dialogs.lastRun("DialogUpdate");
        return run ? run->atEnd.text(id) : "<not shown>";
    }
};

TEST_F(RecoveryTest, OkLogsTheSessionOffAtTheEstimatedEnd) {
    interrupted(5, kBackup);
    answerDialog(platform::IDOK);
    start();
    ASSERT_EQ(dialogs.names(), (std::vector<std::string>{"DialogUpdate"}));
    EXPECT_EQ(shown(kLogOnControl), "Sun Dec 03 19:59:12 1995\n");
    EXPECT_EQ(shown(kEstimatedEndControl), "Sun Dec 03 20:56:42 1995\n");
    EXPECT_EQ(shown(kBackupIntervalControl), "5 minute(s)");
    // The log never got the session's LOGON (no log at all here): it goes first.
    EXPECT_EQ(log(), std::string(kLogOnEntry) +
                         "LOGOFF -> Sun Dec 03 20:56:42 1995      (00:57:30)\r\n\r\r\n");
    EXPECT_EQ(read("LastLogON", "BackupTime"), "0");
    EXPECT_EQ(read("LastLogON", "Time"), "0");
}

TEST_F(RecoveryTest, BackupZeroEstimatesTheLogOnTimeItself) {
    interrupted(0, kLogOn);
    answerDialog(platform::IDOK);
    start();
    EXPECT_EQ(shown(kBackupIntervalControl), "0 minute(s)");
    EXPECT_EQ(log(), std::string(kLogOnEntry) +
                         "LOGOFF -> Sun Dec 03 19:59:12 1995      (00:00:00)\r\n\r\r\n");
}

TEST_F(RecoveryTest, ClosingTheDialogWritesNothing) {
    interrupted(5, kBackup);
    answerDialog(platform::IDCANCEL);
    start();
    EXPECT_EQ(log(), "");
    EXPECT_EQ(read("LastLogON", "BackupTime"), std::to_string(kBackup));
    EXPECT_EQ(read("LastLogON", "Time"), "0");
    // Killed again before any LOGON: the dialog returns without a valid LOGON time.
    meter.reset();
    answerDialog(platform::IDOK);
    start();
    EXPECT_EQ(shown(kLogOnControl), "Invalid Log ON!");
    EXPECT_NE(log().find("(Invalid LogOn!)"), std::string::npos);
}

// No one may be there to answer at the end of the session: the dialog ends
// unanswered, and the session is logged off at the estimate as "&Ok" would.
TEST_F(RecoveryTest, TheEndOfTheSessionEndsTheDialogAndLogsOffAtTheEstimate) {
    interrupted(5, kBackup);
    dialogs.queueScript("DialogUpdate", [this](platform::RecordingDialog& d) {
        EXPECT_EQ(meter->dispatch(platform::WM_QUERYENDSESSION, 0, 0), 1);
        EXPECT_TRUE(d.ended());
    });
    start();
    ASSERT_NE(dialogs.lastRun("DialogUpdate"), nullptr);
    EXPECT_FALSE(dialogs.lastRun("DialogUpdate")->closedByHost);
    EXPECT_TRUE(meter->closed());
    EXPECT_EQ(log(), std::string(kLogOnEntry) +
                         "LOGOFF -> Sun Dec 03 20:56:42 1995      (00:57:30)\r\n\r\r\n");
    EXPECT_EQ(read("LastLogON", "BackupTime"), "0");
}

TEST_F(RecoveryTest, NoDialogAfterANormalEnd) {
    writeCurrentSettings("[LastLogON]\nTime=" + std::to_string(kLogOn) + "\nBackupTime=0\n");
    start();
    EXPECT_TRUE(dialogs.runs().empty());
}

// A run killed after its LOGOFF reached the log and before BackupTime was
// cleared: the next start sees the session closed and only clears the mark.
TEST_F(RecoveryTest, ASessionTheLogAlreadyClosesIsNotRecoveredAgain) {
    const std::string logOn = meter::FormatLogOnEntry(kLogOn, nullptr);
    const std::string logOff = meter::FormatLogOffEntry(kLogOn + 600, std::to_string(kLogOn));
    const std::string older =
        meter::FormatLogOnEntry(kLogOn - 7200, nullptr) +
        meter::FormatLogOffEntry(kLogOn - 3600, std::to_string(kLogOn - 7200));
    struct Case {
        const char* name;
        std::string log;
        bool recovered;
    };
    const Case cases[] = {
        {"its LOGOFF is on disk", older + logOn + logOff, false},
        {"a later LOGON follows it", logOn + meter::FormatLogOnEntry(kLogOn + 900, nullptr), false},
        {"it is the log's last entry", older + logOn, true},
        {"its LOGON never reached the log", older, true},
        {"only an earlier session is closed", logOff + logOn, true},
        {"no log", "", true},
    };
    for (const Case& c : cases) {
        interrupted(5, kBackup);
        std::filesystem::remove(dir.path() / "Kronodex.DAT");
        if (!c.log.empty()) {
            testsupport::writeFile(dir.path() / "Kronodex.DAT", c.log);
        }
        const std::size_t runsBefore = dialogs.runs().size();
        if (c.recovered) {
            answerDialog(platform::IDOK);
        }
        start();
        EXPECT_EQ(dialogs.runs().size() - runsBefore, c.recovered ? 1u : 0u) << c.name;
        const std::string after = log();
        EXPECT_EQ(after == c.log, !c.recovered) << c.name << ": " << after;
        EXPECT_EQ(read("LastLogON", "BackupTime"), "0") << c.name;
        EXPECT_EQ(read("LastLogON", "Time"), "0") << c.name;
        meter.reset();
    }
}

TEST_F(RecoveryTest, LogThatCannotBeOpenedKeepsTheBackupTime) {
    interrupted(5, kBackup);
    std::filesystem::create_directory(dir.path() / "Kronodex.DAT");  // cannot be opened to write
    answerDialog(platform::IDOK);
    start();
    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_EQ(boxes.shown().back().text,
              "Cannot open data log file!\nEntries won't be logged. :-(");
    EXPECT_EQ(boxes.shown().back().caption, "Message from Kronodex\xC2\xA9");
    EXPECT_EQ(read("LastLogON", "BackupTime"), std::to_string(kBackup));
}

}  // namespace
