// One session of the built program, started as a user starts it (from another
// folder than its state folder, or from that folder), interrupted at every write
// of its records, by a log it cannot write and by a display that dies; then
// started again. Afterwards the log alternates LOGON and LOGOFF, one each for the
// session; the next start asks nothing when the log already closes the session;
// and the charged time equals the logged time (within the backup interval after
// a kill). Time runs twenty times faster for the interrupted run (libfaketime).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "meter/engine/sessionlog.h"
#include "platform/profile.h"
#include "tests/meter/app/meterprocess.h"
#include "tests/support/tempdir.h"
#include "tests/support/x11driver.h"
#include "tests/support/xvfb.h"

using apptest::MeterProcess;
using apptest::waitFor;

namespace {

constexpr int kKilled = 128 + SIGKILL;
constexpr const char* kDialerTitle = "Dial-Up Test Dialer";
constexpr const char* kRecoveryTitle = "Kronodex Backup Message";
// The backup interval, in seconds of the program's clock (Backup=1), and how much
// more a kill may cost: the tick whose counting a backup does not yet hold, and
// the half interval a recovered LOGOFF adds.
constexpr int kBackupSeconds = 60;
constexpr int kKillSlack = kBackupSeconds + 15 + kBackupSeconds / 2;

// How the session ends: the meter closed (SIGTERM, as at a logout), the dialer's
// window closing, or the next start's recovery after a kill during the session.
enum class Road { Close, DialerGone, Recovery };
// What interrupts the session's writes.
enum class Fault { KillAfterRename, KillAfterSync, FullDisk, LogIsFolder, LogIsFifo, DisplayDies };

struct Case {
    std::string name;
    Road road;
    Fault fault;
    bool fromStateFolder = false;
    int number = 0;   // the rename, or the log's sync, after which the kill falls
    int renames = 0;  // with KillAfterSync: the renames after that sync
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

struct Entry {
    bool logOn;
    int seconds;  // a LOGOFF's duration
};

std::vector<Entry> Entries(const std::string& text) {
    static const std::regex entry(R"((LOGON|LOGOFF) +-> .{24}(?:      \((\d+):(\d\d):(\d\d)\))?)");
    std::vector<Entry> entries;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entry);
         it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        const bool logOn = m[1] == "LOGON";
        entries.push_back(
            {logOn, logOn || !m[2].matched
                        ? 0
                        : std::stoi(m[2]) * 3600 + std::stoi(m[3]) * 60 + std::stoi(m[4])});
    }
    return entries;
}

class SessionInvariant : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        if (!testsupport::Xvfb::installed()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        server = std::make_unique<testsupport::Xvfb>();
        ASSERT_TRUE(server->running());
        std::filesystem::create_directories(apptest::StateFolder(dir.path()));
    }

    testsupport::TempDir dir;
    testsupport::IsolatedHome home{dir.path()};
    std::unique_ptr<testsupport::Xvfb> server;
    // Entries the log held before the session (a full disk needs a long log).
    std::string older;
    // The test's own connection to the server, to see and answer the question;
    // made when first needed (a busy machine may take a moment to accept it).
    std::unique_ptr<testsupport::X11Driver> user_;
    testsupport::X11Driver& driver() {
        waitFor(10, [&] {
            if (!user_ || !user_->connected()) {
                user_ = std::make_unique<testsupport::X11Driver>(server->displayName());
            }
            return user_->connected();
        });
        EXPECT_TRUE(user_->connected());
        return *user_;
    }

    std::string log() const { return testsupport::readFile(apptest::StateLog(dir.path())); }
    std::string read(const char* key) const {
        return platform::GetPrivateProfileString("LastLogON", key, "0", 32, "Kronodex.ini");
    }
    int seconds(const char* section, const char* prefix) const {
        const auto key = [&](const char* part) {
            return platform::GetPrivateProfileInt(section, std::string(prefix) + part, 0,
                                                  "Kronodex.ini");
        };
        return key("Hours") * 3600 + key("Minutes") * 60 + key("Seconds");
    }
    std::filesystem::path workingDir() const {
        return GetParam().fromStateFolder ? apptest::StateFolder(dir.path()) : dir.path();
    }

    void prepare(const std::string& trigger) {
        testsupport::writeFile(
            home.configDir() / "Kronodex.ini",
            apptest::SettingsText(
                dir.path(), "CarrierDetect=0\nTrigger=" + trigger + "\nSeekAddress=0\nBackup=1\n",
                "[LeftTime]\nnLeftHours=5\n"));
        testsupport::writeFile(apptest::StateLog(dir.path()), older);
    }

    // The interrupted run's environment: its clock sped up, the kill armed.
    std::map<std::string, std::string> firstRunEnvironment() const {
        const Case& c = GetParam();
        auto env = apptest::spedUpClocks(20, KX_IOWATCH_LIBRARY);
        if (c.fault == Fault::KillAfterRename) {
            env["IOWATCH_KILL_AFTER_RENAME"] = std::to_string(c.number);
        } else if (c.fault == Fault::KillAfterSync && c.road != Road::Recovery) {
            env["IOWATCH_KILL_AFTER_SYNC"] = std::to_string(c.number);
            env["IOWATCH_THEN_RENAMES"] = std::to_string(c.renames);
        }
        env["DISPLAY"] = server->displayName();
        if (c.fault == Fault::DisplayDies) {
            env["QT_QPA_PLATFORM"] = "xcb";
        }
        return env;
    }
    // A later run: its clock an hour ahead of the sped-up one's, so that the
    // interrupted session lies in its past; on the private server, to see and
    // answer the recovery question.
    std::map<std::string, std::string> laterRunEnvironment() const {
        auto env = apptest::spedUpClocks(1);
        env["FAKETIME"] = "+3600";
        env["DISPLAY"] = server->displayName();
        env["QT_QPA_PLATFORM"] = "xcb";
        return env;
    }

    static bool backedUp(const SessionInvariant& t) {
        return t.read("BackupTime") != t.read("Time");
    }

    // Breaks the log as the case says, while the session runs.
    void breakLog(Fault fault) {
        const auto path = apptest::StateLog(dir.path());
        std::filesystem::rename(path, dir.path() / "kept.DAT");
        if (fault == Fault::LogIsFolder) {
            std::filesystem::create_directory(path);
        } else {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        }
    }
    void mendLog() {
        const auto path = apptest::StateLog(dir.path());
        std::filesystem::remove(path);
        std::filesystem::rename(dir.path() / "kept.DAT", path);
    }

    // The first run: a session, interrupted or ended as the case says. Returns
    // its exit status.
    int firstRun() {
        const Case& c = GetParam();
        prepare(c.road == Road::DialerGone ? kDialerTitle : "<None>");
        std::vector<std::string> prefix;
        if (c.fault == Fault::FullDisk) {
            // The log's LOGON fits under the limit, its LOGOFF does not; the
            // process ignores SIGXFSZ (inherited), so a write past it fails.
            prefix = {"/usr/bin/prlimit", "--fsize=" + std::to_string(older.size() + 40), "--"};
        }
        const auto oldXfsz = std::signal(SIGXFSZ, SIG_IGN);
        MeterProcess meter(dir.path(), {}, firstRunEnvironment(), prefix, workingDir());
        std::signal(SIGXFSZ, oldXfsz);
        pid_t dialer = 0;
        if (c.road == Road::DialerGone) {
            dialer = testsupport::OpenWindowInAnotherProcess(server->displayName(), kDialerTitle);
        }
        const bool loggedOn = waitFor(20, [&] {
            return log().find("LOGON", older.size()) != std::string::npos || meter.wait(0) >= 0;
        });
        EXPECT_TRUE(loggedOn) << meter.errors();
        EXPECT_TRUE(waitFor(20, [&] { return meter.wait(0) >= 0 || backedUp(*this); }))
            << meter.errors();
        // The backup falls at a clock tick; the session goes on for about half
        // of the next one (a third of a second, seven of the program's), so that
        // it ends between two ticks.
        waitFor(0.35, [&] { return meter.wait(0) >= 0; });
        if (c.fault == Fault::LogIsFolder || c.fault == Fault::LogIsFifo) {
            breakLog(c.fault);
        }
        if (c.fault == Fault::DisplayDies) {
            server->stop();  // the meter closes as at a logout, and ends
            user_.reset();
            server = std::make_unique<testsupport::Xvfb>();
        } else if (c.road == Road::Recovery) {
            meter.signal(SIGKILL);
        } else if (c.road == Road::DialerGone) {
            ::kill(dialer, SIGKILL);  // its window goes with its connection
            ::waitpid(dialer, nullptr, 0);
            // The LOGOFF is written, or, into a log that cannot take it, kept
            // pending; then the meter is closed.
            EXPECT_TRUE(waitFor(20, [&] {
                return meter.wait(0) >= 0 || Entries(log()).size() >= 2 ||
                       read("LogOffTime") != "0";
            })) << meter.errors();
            meter.signal(SIGTERM);
        } else {
            meter.signal(SIGTERM);
        }
        const int status = meter.wait(20);
        EXPECT_GE(status, 0) << meter.errors();
        if (c.fault == Fault::LogIsFolder || c.fault == Fault::LogIsFifo) {
            mendLog();
        }
        return status;
    }

    // A later start: answers the recovery question when it is asked (and says
    // so), then closes. `kill` arms a kill after the log's sync of the answer.
    bool laterRun(const std::map<std::string, std::string>& kill = {}) {
        platform::WritePrivateProfileString("Status", "Trigger", "No Such Dialer", "Kronodex.ini");
        auto env = laterRunEnvironment();
        std::string preload = env["LD_PRELOAD"];
        if (!kill.empty()) {
            env["LD_PRELOAD"] = preload + ":" + KX_IOWATCH_LIBRARY;
            env.insert(kill.begin(), kill.end());
        }
        MeterProcess meter(dir.path(), {}, env, {}, workingDir());
        testsupport::X11Driver& user = driver();
        xcb_window_t question = 0;
        const auto startedUp = [&] {
            return platform::GetPrivateProfileString("Special", "hwnd", "", 32, "Kronodex.ini") ==
                       std::to_string(meter.pid()) &&
                   read("Time") == "0";
        };
        EXPECT_TRUE(waitFor(30, [&] {
            question = user.window(kRecoveryTitle);
            return question != 0 || startedUp() || meter.wait(0) >= 0;
        })) << meter.errors();
        if (question != 0) {
            waitFor(20, [&] {
                user.keys(question, {testsupport::keysym::kReturn});
                return user.window(kRecoveryTitle) == 0 || meter.wait(0) >= 0;
            });
        }
        EXPECT_TRUE(waitFor(20, [&] { return startedUp() || meter.wait(0) >= 0; }))
            << meter.errors();
        meter.signal(SIGTERM);
        const int status = meter.wait(20);
        EXPECT_TRUE(status == 0 || (!kill.empty() && status == kKilled))
            << status << meter.errors();
        return question != 0;
    }

    // What must hold once the meter has started again after the session.
    void checkRecords(bool killed) {
        const std::string text = log().substr(older.size());
        const std::vector<Entry> entries = Entries(text);
        ASSERT_LE(entries.size(), 2u) << text;
        if (!entries.empty()) {
            ASSERT_EQ(entries.size(), 2u) << "a LOGON without its LOGOFF\n" << text;
            EXPECT_TRUE(entries[0].logOn) << "a LOGOFF without its LOGON\n" << text;
            EXPECT_FALSE(entries[1].logOn) << text;
        }
        const int logged = entries.size() == 2 ? entries[1].seconds : 0;
        const int charged = seconds("CumulTime", "nOrg");
        EXPECT_EQ(charged + seconds("LeftTime", "nLeft"), 5 * 3600);
        EXPECT_LE(charged, logged + 2) << text;
        EXPECT_GE(charged, logged - (killed ? kKillSlack : 2)) << text;
        EXPECT_EQ(read("BackupTime"), "0");
        EXPECT_EQ(read("LogOffTime"), "0");
    }

    // Whether the log ends by closing the session: its LOGOFF is there.
    bool closedInLog() const {
        const std::vector<Entry> entries = Entries(log().substr(older.size()));
        return !entries.empty() && !entries.back().logOn;
    }
};

TEST_P(SessionInvariant, OneLogOnAndOneLogOffAndTheChargedTimeIsTheLoggedTime) {
    const Case& c = GetParam();
    if (c.fault == Fault::FullDisk) {
        while (older.size() < 4000) {
            const platform::CalendarTime on = 1700000000 + static_cast<int>(older.size()) * 60;
            older += meter::FormatLogOnEntry(on, nullptr) +
                     meter::FormatLogOffEntry(on + 30, std::to_string(on));
        }
    }
    const int status = firstRun();
    bool killed = status == kKilled;
    if (c.road == Road::Recovery && c.fault == Fault::KillAfterSync) {
        // The next start's "&Ok" writes the LOGOFF and is killed after it.
        laterRun({{"IOWATCH_KILL_AFTER_SYNC", std::to_string(c.number)},
                  {"IOWATCH_THEN_RENAMES", std::to_string(c.renames)}});
    }
    const bool wasClosed = closedInLog();
    const bool asked = laterRun();
    if (wasClosed) {
        EXPECT_FALSE(asked) << "the log closed the session, yet the start asked";
    }
    checkRecords(killed || c.road == Road::Recovery);
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const bool state : {false, true}) {
        const std::string where = state ? "FromTheStateFolder" : "FromAnotherFolder";
        // Every rename of the settings: start-up's, the LOGON's, the backups' and
        // the close's.
        for (int rename = 1; rename <= 9; ++rename) {
            cases.push_back({"KilledAfterRename" + std::to_string(rename) + where, Road::Close,
                             Fault::KillAfterRename, state, rename});
        }
        // The LOGON's entry, and the close's LOGOFF and each rename after it.
        cases.push_back(
            {"KilledAfterTheLogOnEntry" + where, Road::Close, Fault::KillAfterSync, state, 1});
        for (int renames = 0; renames <= 2; ++renames) {
            cases.push_back(
                {"KilledAfterTheClosesLogOffAndRename" + std::to_string(renames) + where,
                 Road::Close, Fault::KillAfterSync, state, 2, renames});
        }
        for (int renames = 0; renames <= 1; ++renames) {
            cases.push_back(
                {"KilledAfterTheDialersLogOffAndRename" + std::to_string(renames) + where,
                 Road::DialerGone, Fault::KillAfterSync, state, 2, renames});
        }
        for (int renames = 0; renames <= 2; ++renames) {
            cases.push_back(
                {"KilledAfterTheRecoverysLogOffAndRename" + std::to_string(renames) + where,
                 Road::Recovery, Fault::KillAfterSync, state, 1, renames});
        }
    }
    // The dialer's end logs the session off into a log that cannot take it; the
    // meter is closed later, the log still unwritable.
    cases.push_back({"AFullDisk", Road::DialerGone, Fault::FullDisk});
    cases.push_back({"ALogThatIsAFolder", Road::DialerGone, Fault::LogIsFolder});
    cases.push_back({"ALogThatIsAFifo", Road::DialerGone, Fault::LogIsFifo});
    cases.push_back({"ADisplayThatDies", Road::Close, Fault::DisplayDies});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Session, SessionInvariant, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& param) {
                             return param.param.name;
                         });

}  // namespace
