// The built program, run as a user runs it.
#include <gtest/gtest.h>

#include <unistd.h>
#include <csignal>
#include <ctime>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#include "platform/profile.h"
#include "tests/meter/app/meterfolder.h"
#include "tests/meter/app/meterprocess.h"
#include "tests/support/tempdir.h"

using apptest::MeterProcess;
using apptest::waitFor;

namespace {

using BlackBox = apptest::MeterFolder;

// Follows three processes: the refused second start exits 0 and leaves the settings byte for byte
// as they were, and the quit process makes the first meter close normally. The close is then
// judged by what it stored.
TEST_F(BlackBox, SecondStartIsRefusedAndQuitSavesAndEnds) {
    prepare();
    MeterProcess first(dir.path(), {});
    ASSERT_TRUE(waitFor(20, [&] { return running(first); })) << first.errors();
    // Taken only once the first meter counts as running, so that its own start-up writes are not
    // blamed on the second start.
    const std::string before = settings();

    MeterProcess second(dir.path(), {});
    EXPECT_EQ(second.wait(20), 0);
    EXPECT_EQ(settings(), before);
    EXPECT_EQ(first.wait(0), -1);  // untouched, still running

    // The odd capitals are deliberate: the argument has to work without regard to case.
    MeterProcess quit(dir.path(), {"QuIt"});
    EXPECT_EQ(quit.wait(20), 0);
    EXPECT_EQ(first.wait(20), 0) << first.errors();
    // Zero in both keys marks a clean close: no running meter, and no open session for the next
    // start to recover.
    EXPECT_EQ(read("Special", "hwnd"), "0");
    EXPECT_EQ(read("LastLogON", "BackupTime"), "0");
    // Only the presence of these keys is checked, not their values: `read` gives "<absent>" for a
    // key the close did not write.
    for (const char* key :
         {"StayOnTop", "SeekAddress", "NoTimeLimit", "FromTo", "Daily", "ShowPresent", "Trigger",
          "Trigger2", "CarrierDetect", "FreeTime", "nRecentDay", "Backup"}) {
        EXPECT_NE(read("Status", key), "<absent>") << key;
    }
    for (const char* key :
         {"nHours", "nMinutes", "nSeconds", "nOrgHours", "nOrgMinutes", "nOrgSeconds"}) {
        EXPECT_NE(read("CumulTime", key), "<absent>") << key;
    }
}

TEST_F(BlackBox, LockThatCannotBeTakenIsOneLineAndAFailure) {
    prepare();
    // A directory in the lock file's place makes opening it for writing fail even for root, whom
    // permission bits would not stop.
    std::filesystem::create_directories(dir.path() / "runtime" / "kronodex.lock");
    MeterProcess meter(dir.path(), {});
    EXPECT_EQ(meter.wait(20), 1);
    const std::string errors = meter.errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(errors.rfind("kronodex: cannot open the lock file ", 0), 0u) << errors;
    // Start-up records the process id before anything else, so a missing key shows that the
    // failure came earlier still.
    EXPECT_EQ(read("Special", "hwnd"), "<absent>");  // it never started
}

// A logout (SIGTERM, SIGHUP) or a `kronodex quit` while start-up shows the
// month-reset notice, the modem warning or the recovery dialog: the meter
// finishes its start-up, then closes, saving only what it loaded.
TEST_F(BlackBox, EndOfSessionDuringStartUpSavesOnlyWhatWasLoaded) {
    // Replaces the first occurrence only, in a copy. If `from` is missing, `find` gives npos and
    // `replace` throws, so a changed settings text cannot quietly turn a case into a plain start.
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    const std::string kept = "Backup=6\nStayOnTop=0\n";
    const std::string running = apptest::SettingsText(dir.path(), kept);
    // The current year in UTC, as it must stand in the settings text for the replacement to find
    // it; tm_year counts from 1900, so 126 gives "iYear=2026".
    const std::string year = "iYear=" + std::to_string(1900 + [] {
                                 const std::time_t now = std::time(nullptr);
                                 std::tm t{};
                                 gmtime_r(&now, &t);
                                 return t.tm_year;
                             }());
    // A session that was never closed: the times are 3300 seconds apart, so 55 minutes had been
    // backed up. The LOGOFF expected below lies 3 minutes later, half of Backup's 6, which makes
    // the 58 minutes in its brackets.
    const std::string interrupted = "[LastLogON]\nTime=818020752\nBackupTime=818024052\n";
    struct Case {
        const char* name;
        std::string settings;
        int signal;  // 0: `kronodex quit`
        std::string nLeftHours;
        bool loggedOff;
    };
    // The old year brings the reset, which refills the hours from iHourPerMonth, hence 40; the
    // other cases must keep the 12 they loaded. Only the last has an interrupted session, so only
    // there may the recovered LOGOFF appear.
    const Case cases[] = {
        {"the month-reset notice, SIGTERM", replaced(running, year, "iYear=2001\niHourPerMonth=40"),
         SIGTERM, "40", false},
        {"the month-reset notice, quit", replaced(running, year, "iYear=2001\niHourPerMonth=40"), 0,
         "40", false},
        {"the modem warning, SIGHUP",
         replaced(running, "nComPort=1\n", "") + "[LeftTime]\nnLeftHours=12\n", SIGHUP, "12",
         false},
        {"the recovery dialog, SIGTERM", running + "[LeftTime]\nnLeftHours=12\n" + interrupted,
         SIGTERM, "12", true},
    };
    for (const auto& c : cases) {
        // Each case starts without the log of the one before, so a LOGOFF found below belongs to
        // this run.
        std::filesystem::remove(apptest::StateLog(dir.path()));
        testsupport::writeFile(settingsPath(), c.settings);
        MeterProcess meter(dir.path(), {});
        // The process id is recorded first thing in start-up, before anything
        // shows; a signal waits for the first thing shown to be handled.
        ASSERT_TRUE(
            waitFor(20, [&] { return read("Special", "hwnd") == std::to_string(meter.pid()); }))
            << c.name << meter.errors();
        if (c.signal) {
            meter.signal(c.signal);
        } else {
            MeterProcess quit(dir.path(), {"quit"});
            EXPECT_EQ(quit.wait(20), 0) << c.name;
        }
        // Nothing here answers the notice or dialog, so an exit within the time limit shows that
        // the close does not wait for a user.
        EXPECT_EQ(meter.wait(20), 0) << c.name << meter.errors();
        EXPECT_EQ(read("LeftTime", "nLeftHours"), c.nLeftHours) << c.name;
        EXPECT_EQ(read("Status", "Backup"), "6") << c.name;
        EXPECT_EQ(read("Status", "StayOnTop"), "0") << c.name;
        EXPECT_NE(read("Service", "iYear"), "2001") << c.name << ": the next start would reset";
        EXPECT_EQ(read("Special", "hwnd"), "0") << c.name;
        EXPECT_EQ(read("LastLogON", "BackupTime"), "0") << c.name;
        // LOGON 19:59:12, last backup 20:54:12, Backup 6: the estimate is 20:57:12.
        EXPECT_EQ(
            log().find("LOGOFF -> Sun Dec 03 20:57:12 1995      (00:58:00)") != std::string::npos,
            c.loggedOff)
            << c.name << ": " << log();
    }
}

TEST_F(BlackBox, QuitWithNoMeterRunningSaysSoAndFails) {
    prepare();
    // A stored id may belong to an unrelated process by now. Process 1 always exists, so merely
    // checking that the id is alive would wrongly find a meter here.
    testsupport::writeFile(settingsPath(), settings() + "[Special]\nhwnd=1\n");  // init, not ours
    const std::string before = settings();
    MeterProcess quit(dir.path(), {"quit"});
    EXPECT_EQ(quit.wait(20), 1);
    EXPECT_EQ(quit.errors(), "kronodex: no meter of this user is running; nothing to quit\n");
    EXPECT_EQ(settings(), before);
}

TEST_F(BlackBox, NoDisplayIsOneClearLineAndAFailure) {
    prepare();
    MeterProcess meter(dir.path(), {}, {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}});
    EXPECT_EQ(meter.wait(20), 1);
    const std::string errors = meter.errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("kronodex: cannot open a display"), std::string::npos);

    // Here a display is named, but connecting to it has to fail; this relies on no X server
    // running as display 97.
    MeterProcess deadServer(dir.path(), {}, {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":97"}});
    EXPECT_EQ(deadServer.wait(20), 1);
    const std::string deadErrors = deadServer.errors();
    EXPECT_NE(deadErrors.find("kronodex: cannot open a display"), std::string::npos) << deadErrors;
    EXPECT_EQ(std::count(deadErrors.begin(), deadErrors.end(), '\n'), 1) << deadErrors;
}

// "LOGON  -> Sun Dec 03 19:59:12 1995" and the LOGOFF's "(hh:mm:ss)".
std::time_t EntryTime(const std::string& entry) {
    // Both "LOGON  -> " and "LOGOFF -> " are 10 characters long, so one offset serves both.
    // strptime stops after the year, so a whole log may be passed and its first entry is read.
    // timegm takes the time as UTC.
    std::tm t{};
    strptime(entry.c_str() + 10, "%a %b %d %H:%M:%S %Y", &t);
    return timegm(&t);
}

TEST_F(BlackBox, SessionWithoutSignsIsLoggedOnAtOnceAndOffAtQuit) {
    prepare("CarrierDetect=0\nTrigger=<None>\nSeekAddress=0\n");
    MeterProcess meter(dir.path(), {});
    ASSERT_TRUE(waitFor(20, [&] { return log().find("LOGON") != std::string::npos; }))
        << meter.errors();
    // Lets the session last at least two seconds by the logged time, so that the duration check
    // below has something to measure.
    ASSERT_TRUE(waitFor(5, [&] { return std::time(nullptr) >= EntryTime(log()) + 2; }));
    MeterProcess quit(dir.path(), {"quit"});
    ASSERT_EQ(meter.wait(20), 0);
    const std::string text = log();
    std::smatch m;
    // regex_match must cover the whole log, so exactly one pair of entries is accepted. The 24
    // characters are the length of a date such as "Sun Dec 03 19:59:12 1995".
    ASSERT_TRUE(std::regex_match(
        text, m,
        std::regex("(LOGON  -> .{24})\r\r\n(LOGOFF -> .{24})      \\((\\d\\d):(\\d\\d):(\\d\\d)\\)"
                   "\r\n\r\r\n")))
        << text;
    // The groups include the "LOGON  -> " and "LOGOFF -> " prefixes, which EntryTime skips.
    const std::time_t on = EntryTime(m[1]);
    const std::time_t off = EntryTime(m[2]);
    EXPECT_GE(off - on, 2);
    EXPECT_EQ(std::stoi(m[3]) * 3600 + std::stoi(m[4]) * 60 + std::stoi(m[5]), off - on);
}

TEST_F(BlackBox, KilledDuringASessionLeavesTheRecoveryState) {
    prepare("CarrierDetect=0\nTrigger=<None>\nSeekAddress=0\n");
    {
        MeterProcess meter(dir.path(), {});
        ASSERT_TRUE(waitFor(20, [&] { return log().find("LOGON") != std::string::npos; }));
        // SIGKILL cannot be caught, so no closing code runs. It may follow the LOGON entry at
        // once, so the session's start must be stored by then.
        meter.signal(SIGKILL);
        meter.wait(10);
    }
    const std::string logOn = read("LastLogON", "Time");
    EXPECT_EQ(logOn, std::to_string(EntryTime(log())));
    // No backup has come since the log-on, so both times are equal; being nonzero, they mark the
    // session as open.
    EXPECT_EQ(read("LastLogON", "BackupTime"), logOn);
    EXPECT_NE(read("Special", "hwnd"), "0");  // the killed run's id stays
}

}  // namespace

namespace {

// Every key of a profile text with its value.
std::map<std::string, std::string> Keys(const std::string& text) {
    // Keys are joined with their bracketed section, as in "[Special]hwnd", so equal names in
    // different sections stay apart. Lines without "=" are skipped, a repeated key keeps its last
    // value, and a value may itself contain "=".
    std::map<std::string, std::string> keys;
    std::string section;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.front() == '[') {
            section = line;
        } else if (const auto eq = line.find('='); eq != std::string::npos) {
            keys[section + line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return keys;
}

TEST_F(BlackBox, KilledWhileSavingLeavesEveryKeyOldOrNew) {
    prepare("Backup=7\nShowPresent=1\n");
    const std::string old = settings();
    // The content a whole close leaves, for comparison.
    {
        MeterProcess meter(dir.path(), {});
        ASSERT_TRUE(waitFor(20, [&] { return running(meter); }));
        meter.signal(SIGTERM);
        ASSERT_EQ(meter.wait(20), 0);
    }
    // The reference for "new" values. It comes from another run, so the test relies on a close
    // storing the same values each time.
    const auto closed = Keys(settings());
    // The fixed seed repeats the same delays in every test run, though where a kill lands still
    // depends on the machine's speed.
    std::mt19937 random(7);
    for (int round = 0; round < 12; ++round) {
        testsupport::writeFile(settingsPath(), old);
        MeterProcess meter(dir.path(), {});
        ASSERT_TRUE(waitFor(20, [&] { return running(meter); }));
        meter.signal(SIGTERM);  // the close writes some thirty keys
        ::usleep(std::uniform_int_distribution<int>(0, 60000)(random));
        // After 0 to 60 ms the kill may land before, during or after the saving; the checks below
        // hold in all three cases.
        meter.signal(SIGKILL);
        meter.wait(10);
        const auto before = Keys(old);
        const auto after = Keys(settings());
        // A value cut short or mixed matches neither side and fails. The one exception is this
        // round's process id, which is stored at start-up and is neither in the old text nor in
        // the reference, where the close has reset it to 0.
        for (const auto& [key, value] : after) {
            const bool isOld = before.count(key) && before.at(key) == value;
            const bool isNew = closed.count(key) && closed.at(key) == value;
            const bool isOwnId = key == "[Special]hwnd" && value == std::to_string(meter.pid());
            EXPECT_TRUE(isOld || isNew || isOwnId)
                << "round " << round << ": " << key << "=" << value;
        }
        // Catches a file that was emptied or half rewritten: the loop above would pass for it,
        // since it looks only at keys that are still there.
        for (const auto& [key, value] : before) {
            EXPECT_TRUE(after.count(key)) << "round " << round << ": lost " << key;
        }
    }
}

}  // namespace
