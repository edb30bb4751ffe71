// The built program killed at the worst moments of its writes: after every
// rename of the settings file during a session and its close, and at random.
// Time runs twenty times faster for the program (libfaketime), so that clock
// ticks and a periodic backup fall within seconds.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <csignal>
#include <cstdlib>
#include <random>
#include <regex>

#include "platform/profile.h"
#include "tests/meter/app/meterprocess.h"
#include "tests/support/tempdir.h"

using apptest::MeterProcess;
using apptest::waitFor;

namespace {

constexpr int kKilled = 128 + SIGKILL;
constexpr int kAllowanceSeconds = 50 * 3600;

class KillSave : public testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::IsolatedHome home{dir.path()};

    std::filesystem::path settingsPath() const { return home.configDir() / "Kronodex.ini"; }
    std::string log() const { return testsupport::readFile(dir.path() / "Kronodex.DAT"); }

    // A session without signs, logged on at once; ten hours charged, forty left.
    void prepare() {
        testsupport::writeFile(
            settingsPath(),
            apptest::SettingsText(dir.path(),
                                  "CarrierDetect=0\nTrigger=<None>\nSeekAddress=0\nBackup=1\n",
                                  "[CumulTime]\nnOrgHours=10\n[LeftTime]\nnLeftHours=40\n"));
        std::filesystem::remove(dir.path() / "Kronodex.DAT");
    }

    std::map<std::string, std::string> environment(const std::string& killAfterRename) const {
        std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
        // The preloaded libraries come before the sanitizer runtime.
        asan += (asan.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
        return {{"LD_PRELOAD", std::string(KX_FAKETIME_LIBRARY) + ":" + KX_IOWATCH_LIBRARY},
                {"FAKETIME", "+0 x20"},
                {"IOWATCH_KILL_AFTER_RENAME", killAfterRename},
                {"ASAN_OPTIONS", asan}};
    }

    int seconds(const char* section, const char* prefix) const {
        const auto key = [&](const char* part) {
            return platform::GetPrivateProfileInt(section, std::string(prefix) + part, 0,
                                                  "Kronodex.ini");
        };
        return key("Hours") * 3600 + key("Minutes") * 60 + key("Seconds");
    }

    // What must hold whenever the program stops: the charged time and the
    // balance add up to the allowance, and a session that was logged on is
    // logged off or left for the next start to recover.
    void checkInvariants(const std::string& when) const {
        EXPECT_EQ(platform::GetPrivateProfileInt("LeftTime", "DebitMode", 0, "Kronodex.ini"), 0)
            << when;
        EXPECT_EQ(seconds("CumulTime", "nOrg") + seconds("LeftTime", "nLeft"), kAllowanceSeconds)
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

    // Runs a session of about `sessionSeconds` (real) and closes it with SIGTERM;
    // the exit status (kKilled when the preloaded library stopped it).
    int runSession(const std::string& killAfterRename, double sessionSeconds) {
        MeterProcess meter(dir.path(), {}, environment(killAfterRename));
        const bool loggedOn = waitFor(
            20, [&] { return log().find("LOGON") != std::string::npos || meter.wait(0) >= 0; });
        EXPECT_TRUE(loggedOn) << meter.errors();
        waitFor(sessionSeconds, [&] { return meter.wait(0) >= 0; });
        meter.signal(SIGTERM);
        return meter.wait(20);
    }
};

TEST_F(KillSave, ChargedTimePlusBalanceHoldsAcrossAKillAfterEveryRename) {
    int kills = 0;
    for (int rename = 1; rename < 100; ++rename) {
        prepare();
        const int status = runSession(std::to_string(rename), 4.0);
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
        MeterProcess meter(dir.path(), {}, environment(""));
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
