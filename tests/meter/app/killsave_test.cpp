// The built program killed at the worst moments of its writes: after every
// rename of the settings file during a session and its close, after each write
// of a LOGOFF on every road to one, and at random. Time runs twenty times
// faster for the program (libfaketime), so that clock ticks and a periodic
// backup fall within seconds.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <random>
#include <regex>

#include "meter/engine/sessionlog.h"
#include "platform/profile.h"
#include "tests/meter/app/meterprocess.h"
#include "tests/support/tempdir.h"
#include "tests/support/timezone.h"
#include "tests/support/x11driver.h"
#include "tests/support/xvfb.h"

using apptest::MeterProcess;
using apptest::waitFor;

namespace {

constexpr int kKilled = 128 + SIGKILL;
constexpr int kAllowanceSeconds = 3600;
constexpr const char* kDialerTitle = "Dial-Up Test Dialer";

// The entries of a log in their order, "LOGON" and "LOGOFF".
std::vector<std::string> Events(const std::string& text) {
    static const std::regex entry("(LOGON|LOGOFF) +-> ");
    std::vector<std::string> events;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entry);
         it != std::sregex_iterator(); ++it) {
        events.push_back((*it)[1]);
    }
    return events;
}

class KillSave : public testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::IsolatedHome home{dir.path()};

    std::filesystem::path settingsPath() const { return home.configDir() / "Kronodex.ini"; }
    std::string log() const { return testsupport::readFile(apptest::StateLog(dir.path())); }

    // A session without signs, logged on at once, of a one-hour allowance with
    // half a minute left: it runs into debit before the first backup.
    void prepare(const std::string& trigger = "<None>") {
        testsupport::writeFile(
            settingsPath(),
            apptest::SettingsText(
                dir.path(), "CarrierDetect=0\nTrigger=" + trigger + "\nSeekAddress=0\nBackup=1\n",
                "[CumulTime]\nnOrgMinutes=59\nnOrgSeconds=30\n"
                "[LeftTime]\nnLeftHours=0\nnLeftSeconds=30\n"));
        std::filesystem::remove(apptest::StateLog(dir.path()));
    }

    // The program sped up, and killed by the preloaded library after the given
    // write: IOWATCH_KILL_AFTER_RENAME, or IOWATCH_KILL_AFTER_SYNC (of the log)
    // with IOWATCH_THEN_RENAMES.
    std::map<std::string, std::string> environment(
        const std::map<std::string, std::string>& kill) const {
        std::map<std::string, std::string> env = apptest::spedUpClocks(20, KX_IOWATCH_LIBRARY);
        env.insert(kill.begin(), kill.end());
        return env;
    }
    std::map<std::string, std::string> killAfterRename(int rename) const {
        return environment({{"IOWATCH_KILL_AFTER_RENAME", std::to_string(rename)}});
    }
    // Killed after the log's `sync`th sync and the `renames` renames after it.
    std::map<std::string, std::string> killAfterLogWrite(int sync, int renames) const {
        return environment({{"IOWATCH_KILL_AFTER_SYNC", std::to_string(sync)},
                            {"IOWATCH_THEN_RENAMES", std::to_string(renames)}});
    }

    int seconds(const char* section, const char* prefix) const {
        const auto key = [&](const char* part) {
            return platform::GetPrivateProfileInt(section, std::string(prefix) + part, 0,
                                                  "Kronodex.ini");
        };
        return key("Hours") * 3600 + key("Minutes") * 60 + key("Seconds");
    }

    // What must hold whenever the program stops: the charged time and the
    // balance (less the overrun, in debit) add up to the allowance, and a
    // session that was logged on is logged off or left for the next start to
    // recover.
    void checkInvariants(const std::string& when) const {
        const bool debit =
            platform::GetPrivateProfileInt("LeftTime", "DebitMode", 0, "Kronodex.ini") == 1;
        const int charged = seconds("CumulTime", "nOrg");
        const int balance = seconds("LeftTime", "nLeft");
        EXPECT_EQ(debit ? charged - balance : charged + balance, kAllowanceSeconds)
            << when << "\n"
            << testsupport::readFile(settingsPath());
        const std::string text = log();
        const auto lastLogOn = text.rfind("LOGON");
        const bool loggedOff =
            lastLogOn == std::string::npos || text.find("LOGOFF", lastLogOn) != std::string::npos;
        const std::string backup =
            platform::GetPrivateProfileString("LastLogON", "BackupTime", "0", 128, "Kronodex.ini");
        EXPECT_TRUE(loggedOff || backup.size() > 2) << when << ": a LOGON left unrecoverable";
        static const std::regex entries(
            "((LOGON  -> .{24}\r\r\n)|(LOGOFF -> .{24}      "
            "\\(\\d\\d:\\d\\d:\\d\\d\\)\r\n\r\r\n))*");
        EXPECT_TRUE(std::regex_match(text, entries)) << when << ": log " << text;
    }

    // Runs a session until `over` says it has gone far enough and closes it with
    // SIGTERM; the exit status (kKilled when the preloaded library stopped it).
    template <typename Over>
    int runSession(const std::map<std::string, std::string>& env, Over over) {
        MeterProcess meter(dir.path(), {}, env);
        const bool loggedOn = waitFor(
            20, [&] { return log().find("LOGON") != std::string::npos || meter.wait(0) >= 0; });
        EXPECT_TRUE(loggedOn) << meter.errors();
        EXPECT_TRUE(waitFor(20, [&] { return meter.wait(0) >= 0 || over(); })) << meter.errors();
        meter.signal(SIGTERM);
        return meter.wait(20);
    }

    // The session's periodic backup is written: it moves BackupTime on from the
    // LOGON's time.
    static bool backedUp() {
        const auto read = [](const char* key) {
            return platform::GetPrivateProfileString("LastLogON", key, "0", 32, "Kronodex.ini");
        };
        return read("BackupTime") != read("Time");
    }
    // True once `seconds` have passed since it was made.
    static auto after(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        return [end] { return std::chrono::steady_clock::now() >= end; };
    }

    // After a kill with the session's LOGOFF on disk: the next start asks
    // nothing (start-up, which would wait on the recovery dialog, goes on to the
    // next session's LOGON), and the log holds one LOGOFF for each LOGON.
    void checkNextStartRecoversNothing(const std::string& when) {
        EXPECT_EQ(Events(log()), (std::vector<std::string>{"LOGON", "LOGOFF"})) << when;
        platform::WritePrivateProfileString("Status", "Trigger", "<None>", "Kronodex.ini");
        MeterProcess next(dir.path(), {});
        EXPECT_TRUE(waitFor(20, [&] { return Events(log()).size() >= 3; }))
            << when << ": start-up stopped at the recovery dialog\n"
            << log();
        next.signal(SIGTERM);
        EXPECT_EQ(next.wait(20), 0) << when << next.errors();
        EXPECT_EQ(Events(log()), (std::vector<std::string>{"LOGON", "LOGOFF", "LOGON", "LOGOFF"}))
            << when << "\n"
            << log();
    }
};

TEST_F(KillSave, ChargedTimeAndBalanceHoldAcrossAKillAfterEveryRenameOfASessionIntoDebit) {
    int kills = 0;
    for (int rename = 1; rename < 100; ++rename) {
        prepare();
        // The session's writes end with its backup (after it has run into debit);
        // the close's follow at once.
        const int status = runSession(killAfterRename(rename), backedUp);
        checkInvariants("killed after rename " + std::to_string(rename));
        if (status != kKilled) {
            EXPECT_EQ(status, 0);
            break;  // the run ended with fewer renames: every one has been tried
        }
        ++kills;
        if (HasFailure()) {
            break;
        }
    }
    EXPECT_GT(kills, 3);  // start-up, LOGON, backup and close renames were all reached
    RecordProperty("kills", kills);
}

// KRONODEX_KILL_STORM_ROUNDS sets the number of kills (default 8).
TEST_F(KillSave, RandomKillsNeverBreakTheCountersOrTheLog) {
    const char* wanted = std::getenv("KRONODEX_KILL_STORM_ROUNDS");
    const int rounds = wanted ? std::atoi(wanted) : 8;
    std::mt19937 random(20261224);
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
        prepare();
        MeterProcess meter(dir.path(), {}, environment({}));
        const double at = std::uniform_real_distribution<double>(0.2, 6.0)(random);
        waitFor(at, [] { return false; });
        if (round % 2) {
            meter.signal(SIGTERM);  // half of them during the close
            waitFor(std::uniform_real_distribution<double>(0, 0.02)(random), [] { return false; });
        }
        meter.signal(SIGKILL);
        meter.wait(20);
        checkInvariants("round " + std::to_string(round) + " killed at " + std::to_string(at) +
                        " s");
    }
}

// The close (SIGTERM) during a session, killed after its LOGOFF reached the log
// (the log's second sync, the LOGON's is the first), after the rewrite that
// clears BackupTime, and after the close's save.
TEST_F(KillSave, AKillAfterEachWriteOfTheCloseLeavesOneLogOffAndNothingToRecover) {
    for (int renames = 0; renames <= 2; ++renames) {
        prepare();
        const std::string when =
            "killed " + std::to_string(renames) + " rename(s) after the close's LOGOFF";
        EXPECT_EQ(runSession(killAfterLogWrite(2, renames), after(0.5)), kKilled) << when;
        checkInvariants(when);
        checkNextStartRecoversNothing(when);
    }
}

// The kill tests that need a private X server: for the dialer's window, or to
// answer a dialog.
class KillSaveOnX11 : public KillSave {
protected:
    void SetUp() override {
        if (!testsupport::Xvfb::installed()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        server = std::make_unique<testsupport::Xvfb>();
        ASSERT_TRUE(server->running());
    }
    // Killed after the log's `sync`th sync and the `renames` renames after it,
    // on the private server.
    std::map<std::string, std::string> onServer(int sync, int renames) const {
        auto env = killAfterLogWrite(sync, renames);
        env["DISPLAY"] = server->displayName();
        return env;
    }
    std::unique_ptr<testsupport::Xvfb> server;
};

// The dialer's window closing ends the session: killed after its LOGOFF, and
// after the rewrite that clears BackupTime.
TEST_F(KillSaveOnX11, AKillAfterEachWriteOfALogOffAtTheDialersEndLeavesNothingToRecover) {
    for (int renames = 0; renames <= 1; ++renames) {
        prepare(kDialerTitle);
        const std::string when =
            "killed " + std::to_string(renames) + " rename(s) after the dialer's LOGOFF";
        MeterProcess meter(dir.path(), {}, onServer(2, renames));
        const pid_t dialer =
            testsupport::OpenWindowInAnotherProcess(server->displayName(), kDialerTitle);
        EXPECT_TRUE(waitFor(20, [&] { return log().find("LOGON") != std::string::npos; }))
            << when << meter.errors();
        ::kill(dialer, SIGKILL);  // its window goes with its connection
        ::waitpid(dialer, nullptr, 0);
        EXPECT_EQ(meter.wait(20), kKilled) << when;
        checkInvariants(when);
        checkNextStartRecoversNothing(when);
    }
}

// The recovery dialog's "&Ok" (Enter, on a private X server) logs the session
// of a killed run off: killed after that LOGOFF, after BackupTime is cleared,
// and after LastLogON/Time is.
TEST_F(KillSaveOnX11, AKillAfterEachWriteOfTheRecoveryLogOffLeavesNothingToRecover) {
    testsupport::X11Driver user(server->displayName());
    ASSERT_TRUE(user.connected());
    testsupport::ScopedZone utc("UTC");  // the program's zone, for the LOGON's date
    const platform::CalendarTime logOn = std::time(nullptr) - 600;
    for (int renames = 0; renames <= 2; ++renames) {
        prepare();
        platform::ProfileBatch interrupted("Kronodex.ini");
        interrupted.write("LastLogON", "Time", std::to_string(logOn).c_str());
        interrupted.write("LastLogON", "BackupTime", std::to_string(logOn + 300).c_str());
        ASSERT_TRUE(interrupted.commit());
        testsupport::writeFile(apptest::StateLog(dir.path()),
                               meter::FormatLogOnEntry(logOn, nullptr));
        const std::string when =
            "killed " + std::to_string(renames) + " rename(s) after the recovery's LOGOFF";
        auto env = onServer(1, renames);
        env["QT_QPA_PLATFORM"] = "xcb";
        MeterProcess meter(dir.path(), {}, env);
        xcb_window_t dialog = 0;
        ASSERT_TRUE(waitFor(30,
                            [&] {
                                dialog = user.window("Kronodex Backup Message");
                                return dialog != 0;
                            }))
            << when << meter.errors();
        waitFor(20, [&] {
            user.keys(dialog, {testsupport::keysym::kReturn});
            return meter.wait(0) >= 0;
        });
        EXPECT_EQ(meter.wait(20), kKilled) << when;
        checkInvariants(when);
        checkNextStartRecoversNothing(when);
    }
}

TEST_F(KillSave, ASettingsFileThatIsAFifoHangsNeitherTheMeterNorQuit) {
    std::filesystem::create_directories(home.configDir());
    ASSERT_EQ(::mkfifo(settingsPath().c_str(), 0600), 0);
    MeterProcess quit(dir.path(), {"quit"});
    EXPECT_EQ(quit.wait(20), 1);  // no meter runs: said, not hung
    MeterProcess meter(dir.path(), {});
    // Start-up goes on with the defaults and says why (it would hang in open).
    EXPECT_TRUE(waitFor(20, [&] {
        return meter.errors().find("not a regular file") != std::string::npos;
    })) << meter.errors();
    meter.signal(SIGKILL);
}

}  // namespace
