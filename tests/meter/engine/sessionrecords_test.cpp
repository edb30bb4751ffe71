// A session's two records, the LastLogON mark in the settings and the log, kept
// in step when the log cannot take an entry for a while, and the estimate of a
// recovered session's end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "meter/engine/recovery.h"
#include "meter/engine/sessionlog.h"
#include "tests/meter/engine/meterfixture.h"
#include "tests/support/modeledit.h"

using metertest::Local;

namespace {

class SessionRecords : public metertest::MeterTest {
protected:
    // The log becomes a directory (as a user's mistake or a full disk would
    // refuse it), and comes back as it was.
    void breakLog() {
        std::filesystem::rename(logPath(), dir.path() / "kept");
        std::filesystem::create_directory(logPath());
    }
    void mendLog() {
        std::filesystem::remove(logPath());
        std::filesystem::rename(dir.path() / "kept", logPath());
    }
    // A session logged on at 12:00:01 and off, into a broken log, at 12:01:41.
    void sessionWhoseLogOffFails() {
        writeCurrentSettings("[Status]\nSeekAddress=0\n");
        setCarrier(true);
        start();
        scheduler.advanceSeconds(1);
        ASSERT_TRUE(meter->model().connected());
        scheduler.advanceSeconds(99);
        breakLog();
        setCarrier(false);
        scheduler.advanceSeconds(1);
        ASSERT_FALSE(meter->model().connected());
    }
};

constexpr const char* kSession =
    "LOGON  -> Tue Mar 10 12:00:01 2026\r\r\n"
    "LOGOFF -> Tue Mar 10 12:01:41 2026      (00:01:40)\r\n\r\r\n";

enum class Lands { AtATick, AtTheClose, AtTheNextStart, AtATickOfTheNextRun };

class UnwrittenLogOff : public SessionRecords, public testing::WithParamInterface<Lands> {};

// A LOGOFF that could not be written stays pending with its own time: retried at
// the clock's ticks and at the close, and written by the next start without a
// question; the mark goes only once it is on disk.
TEST_P(UnwrittenLogOff, IsWrittenAtItsOwnTimeOnceTheLogTakesIt) {
    const Lands lands = GetParam();
    {
        const std::string name = lands == Lands::AtATick          ? "at a tick"
                                 : lands == Lands::AtTheClose     ? "at the close"
                                 : lands == Lands::AtTheNextStart ? "at the next start"
                                                                  : "at a tick of the next run";
        sessionWhoseLogOffFails();
        const std::string logOff = std::to_string(Local(2026, 3, 10, 12, 1, 41));
        EXPECT_NE(read("LastLogON", "BackupTime"), "0") << name;
        EXPECT_EQ(read("LastLogON", "LogOffTime"), logOff) << name;
        scheduler.advanceSeconds(30);  // ticks while the log is still a directory
        if (lands == Lands::AtATick) {
            mendLog();
            scheduler.advanceSeconds(15);
            EXPECT_EQ(log(), kSession) << name;
            EXPECT_EQ(read("LastLogON", "BackupTime"), "0") << name;
        }
        if (lands == Lands::AtTheClose) {
            mendLog();
        }
        meter->dispatch(platform::WM_QUERYENDSESSION, 0, 0);
        if (lands == Lands::AtTheNextStart || lands == Lands::AtATickOfTheNextRun) {
            // The close could not write it either: the mark stays for the next start.
            EXPECT_EQ(read("LastLogON", "LogOffTime"), logOff) << name;
            EXPECT_NE(read("LastLogON", "BackupTime"), "0") << name;
            if (lands == Lands::AtTheNextStart) {
                mendLog();
            }
            int prompts = 0;
            beforeCreate = [&prompts](meter::Meter& m) {
                m.runRecovery = [&prompts](meter::MeterModel&, const meter::InterruptedSession&) {
                    ++prompts;
                    return false;
                };
            };
            setCarrier(false);
            scheduler.startNewRun();
            start();
            beforeCreate = nullptr;
            EXPECT_EQ(prompts, 0) << name << ": its real time is known, nothing to ask";
            if (lands == Lands::AtATickOfTheNextRun) {
                // The log still refuses it at the start: the run keeps trying.
                EXPECT_EQ(read("LastLogON", "LogOffTime"), logOff) << name;
                mendLog();
                scheduler.advanceSeconds(15);
            }
        }
        EXPECT_EQ(log(), kSession) << name;
        EXPECT_EQ(read("LastLogON", "BackupTime"), "0") << name;
        EXPECT_EQ(read("LastLogON", "LogOffTime"), "0") << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Lands, UnwrittenLogOff,
                         testing::Values(Lands::AtATick, Lands::AtTheClose, Lands::AtTheNextStart,
                                         Lands::AtATickOfTheNextRun));

// While an earlier LOGOFF is still owed, a new LOGON waits behind it, so the log
// never holds two LOGONs in a row; both reach it in order once it takes them.
TEST_F(SessionRecords, ALogOnWaitsBehindAnUnwrittenLogOff) {
    sessionWhoseLogOffFails();
    setCarrier(true);
    scheduler.advanceSeconds(1);  // LOGON at 12:01:42, into the broken log
    ASSERT_TRUE(meter->model().connected());
    mendLog();
    scheduler.advanceSeconds(60);
    setCarrier(false);
    scheduler.advanceSeconds(1);
    EXPECT_EQ(log(), std::string(kSession) + "LOGON  -> Tue Mar 10 12:01:42 2026\r\r\n" +
                         "LOGOFF -> Tue Mar 10 12:02:43 2026      (00:01:01)\r\n\r\r\n");
    EXPECT_EQ(read("LastLogON", "BackupTime"), "0");
}

// The estimated end of an interrupted session is the last backup plus half the
// interval, but never after the moment recovery runs nor before what the log
// already holds.
TEST_F(SessionRecords, TheEstimatedEndNeverLiesInTheFutureOrBeforeTheLogsEnd) {
    const platform::CalendarTime now = clock.now();
    struct Case {
        const char* name;
        platform::CalendarTime logOn, backup;
        std::string log;
        platform::CalendarTime expected;
    };
    const Case cases[] = {
        {"in the past", now - 3600, now - 1200, "", now - 1200 + 150},
        {"half an interval after a backup just made", now - 600, now - 10, "", now},
        {"a backup older than the LOGON", now - 600, now - 4000, "", now - 600},
        {"an entry after the backup", now - 3600, now - 1200,
         meter::FormatLogOnEntry(now - 3600, nullptr) +
             meter::FormatLogOffEntry(now - 900, std::to_string(now - 3600)),
         now - 900},
    };
    for (const Case& c : cases) {
        writeCurrentSettings("[LastLogON]\nTime=" + std::to_string(c.logOn) +
                             "\nBackupTime=" + std::to_string(c.backup) + "\n");
        testsupport::writeFile(logPath(), c.log);
        meter = std::make_unique<meter::Meter>(services());
        metertest::Edit(*meter).settings().Backup = 5;
        EXPECT_EQ(meter::EstimatedEnd(meter->model()), c.expected) << c.name;
    }
}

}  // namespace
