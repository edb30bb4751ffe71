// What the meter keeps in its settings file across a close and a restart, the
// numbers it reads from it, and what a full disk or a foreign file in the log's
// place does to a session.
#include "meter/engine/settingsfile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstring>
#include <functional>

#include "meter/engine/alerts.h"
#include "meter/engine/sessionlog.h"
#include "meter/engine/settingkeys.h"
#include "meter/history/report.h"
#include "tests/meter/engine/meterfixture.h"
#include "tests/support/modeledit.h"

using metertest::Local;

namespace {

class SettingsFileTest : public metertest::MeterTest {
protected:
    void endSession() { meter->dispatch(platform::WM_QUERYENDSESSION, 0, 0); }
};

// Every key the close saves gets a value no other key has, so that a key saved
// from the wrong field, or read back into the wrong one, shows.
TEST_F(SettingsFileTest, CloseAndRestartKeepEveryKeyInItsOwnField) {
    writeCurrentSettings("[Status]\nSeekAddress=0\nCarrierDetect=0\n");
    start();
    meter::MeterSettings saved;
    meter::UsageCounters counted;
    {
        auto edit = metertest::Edit(*meter);
        auto& s = edit.settings();
        auto& c = edit.counters();
        s.Trigger = "First dialer";
        s.Trigger2 = "Second dialer";
        s.StayOnTop = 11;
        s.SeekAddress = 12;
        s.NoTimeLimit = 13;
        s.FromTo = 14;
        s.Daily = 15;
        s.ShowPresent = 16;
        s.CarrierDetect = 17;
        s.FreeTime = 18;
        s.Backup = 19;
        s.FromHour = 20;
        s.FromMinute = 21;
        s.ToHour = 22;
        s.ToMinute = 23;
        s.DailyHour = 24;
        s.DailyMinute = 25;
        c.dailySession = {26, 27, 28};
        c.cumulativeTime = {29, 30, 31};
        c.monthlyBalance = {32, 33, 34};
        c.DebitMode = 35;
        saved = s;
        counted = c;
    }
    endSession();

    start();
    const auto& r = meter->model().settings();
    EXPECT_EQ(r.Trigger, saved.Trigger);
    EXPECT_EQ(r.Trigger2, saved.Trigger2);
    const std::vector<std::pair<const char*, std::pair<int, int>>> fields = {
        {"StayOnTop", {r.StayOnTop, saved.StayOnTop}},
        {"SeekAddress", {r.SeekAddress, saved.SeekAddress}},
        {"NoTimeLimit", {r.NoTimeLimit, saved.NoTimeLimit}},
        {"FromTo", {r.FromTo, saved.FromTo}},
        {"Daily", {r.Daily, saved.Daily}},
        {"ShowPresent", {r.ShowPresent, saved.ShowPresent}},
        {"CarrierDetect", {r.CarrierDetect, saved.CarrierDetect}},
        {"FreeTime", {r.FreeTime, saved.FreeTime}},
        {"Backup", {r.Backup, saved.Backup}},
        {"FromHour", {r.FromHour, saved.FromHour}},
        {"FromMinute", {r.FromMinute, saved.FromMinute}},
        {"ToHour", {r.ToHour, saved.ToHour}},
        {"ToMinute", {r.ToMinute, saved.ToMinute}},
        {"DailyHour", {r.DailyHour, saved.DailyHour}},
        {"DailyMinute", {r.DailyMinute, saved.DailyMinute}},
        {"nRecentDay", {r.nRecentDay, 10}},
        {"DebitMode", {meter->model().counters().DebitMode, counted.DebitMode}},
    };
    for (const auto& [key, values] : fields) {
        EXPECT_EQ(values.first, values.second) << key;
    }
    EXPECT_EQ(meter->model().counters().dailySession, counted.dailySession);
    EXPECT_EQ(meter->model().counters().cumulativeTime, counted.cumulativeTime);
    EXPECT_EQ(meter->model().counters().monthlyBalance, counted.monthlyBalance);
}

TEST_F(SettingsFileTest, StartRemovesWhatAKilledSaveLeftBehind) {
    writeCurrentSettings();
    testsupport::writeFile(home.configDir() / ".Kronodex.ini.Ab12Cd", "[Special]\nhwnd=1");
    start();
    EXPECT_FALSE(std::filesystem::exists(home.configDir() / ".Kronodex.ini.Ab12Cd"));
    EXPECT_EQ(read("Special", "hwnd"), "4242");
}

TEST_F(SettingsFileTest, NumbersBeyondSixteenBitsSaturate) {
    struct Case {
        const char* text;
        std::int16_t expected;
    };
    const Case cases[] = {{"99999999999999999999", 32767},
                          {"-99999999999999999999", -32768},
                          {"65535", 32767},
                          {"32768", 32767},
                          {"-32769", -32768},
                          {"32767", 32767},
                          {"-7", -7}};
    for (const auto& c : cases) {
        writeSettings(std::string("[LeftTime]\nnLeftHours=") + c.text + "\n");
        EXPECT_EQ(meter::ReadProfileInt16("LeftTime", "nLeftHours", 35), c.expected) << c.text;
    }
}

// A file saved by an editor that puts a byte-order mark first, or writes CR-only
// line ends, holds the same settings: none falls back to its default, no period
// is reset, and the close writes the keys into the sections that are there, in
// the file's own line ends.
struct FileFormCase {
    const char* name;
    const char* mark;
    const char* lineEnd;
};

class SettingsFileForm : public SettingsFileTest,
                         public testing::WithParamInterface<FileFormCase> {};

TEST_P(SettingsFileForm, ReadsAndKeepsTheFileAsItWasSaved) {
    const auto& c = GetParam();
    std::tm now{};
    platform::toLocalTime(clock.now(), now);
    const std::vector<std::string> lines = {"[Status]",
                                            "SeekAddress=0",
                                            "CarrierDetect=0",
                                            "[Service]",
                                            "iMonthIndex=" + std::to_string(now.tm_mon),
                                            "iDayOfMonth=1",
                                            "iYear=" + std::to_string(now.tm_year + 1900),
                                            "iDaysInMonth=31",
                                            "[CumulTime]",
                                            "nOrgHours=3",
                                            "[Comm Port]",
                                            "nComPort=1"};
    std::string text = c.mark;
    for (const auto& line : lines) {
        text += line + c.lineEnd;
    }
    writeSettings(text);
    start();
    EXPECT_EQ(meter->model().settings().SeekAddress, 0);
    EXPECT_EQ(meter->model().settings().CarrierDetect, 0);
    EXPECT_EQ(meter->model().counters().cumulativeTime,
              (meter::HmsTime{3, 0, 0}));  // no month reset
    endSession();

    const std::string saved = settings();
    EXPECT_TRUE(saved.starts_with(c.mark));
    EXPECT_EQ(saved.find("[Status]"), saved.rfind("[Status]"));
    EXPECT_NE(saved.find(std::string("StayOnTop=1") + c.lineEnd), std::string::npos);
    // Every line end in the file is the file's own.
    std::string other = saved;
    for (std::size_t at = 0; (at = other.find(c.lineEnd, at)) != std::string::npos;) {
        other.erase(at, std::strlen(c.lineEnd));
    }
    EXPECT_EQ(other.find_first_of("\r\n"), std::string::npos) << saved;
}

INSTANTIATE_TEST_SUITE_P(Forms, SettingsFileForm,
                         testing::Values(FileFormCase{"MarkAndCrLf", "\xEF\xBB\xBF", "\r\n"},
                                         FileFormCase{"CrOnly", "", "\r"},
                                         FileFormCase{"MarkAndCrOnly", "\xEF\xBB\xBF", "\r"}),
                         [](const auto& tested) { return std::string(tested.param.name); });

// A log that ends inside a line (a hand edit or a text saved without a final line
// end, an entry cut short) gets a line end before the next entry, so that the
// entry starts a line of its own; a log that ends with a line end gets the entry
// alone, byte for byte as before.
struct LogEndCase {
    const char* name;
    const char* before;
    const char* between;
};

class SessionLogEnd : public SettingsFileTest, public testing::WithParamInterface<LogEndCase> {};

TEST_P(SessionLogEnd, TheEntryStartsOnALineOfItsOwn) {
    const auto& c = GetParam();
    if (*c.before) {
        testsupport::writeFile(dir.path() / "Kronodex.DAT", c.before);
    }
    writeCurrentSettings("[Status]\nSeekAddress=0\nCarrierDetect=0\n");
    start();
    scheduler.advanceSeconds(2);  // LOGON due at 1 s
    const auto logOn = static_cast<platform::CalendarTime>(std::stoll(read("LastLogON", "Time")));
    ASSERT_NE(logOn, 0);
    EXPECT_EQ(log(), std::string(c.before) + c.between + meter::FormatLogOnEntry(logOn, nullptr));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SessionLogEnd,
    testing::Values(LogEndCase{"NoLog", "", ""},
                    LogEndCase{"WholeEntry",
                               "LOGOFF -> Sun Mar 01 13:00:00 2026      (01:00:00)\r\n\r\r\n", ""},
                    LogEndCase{"LineFeed", "LOGON  -> Sun Mar 01 12:00:00 2026\n", ""},
                    LogEndCase{"HandEdit", "LOGON  -> Sun Mar 01 12:00:00 2026\r\r\nEDIT", "\r\n"},
                    LogEndCase{"CutEntry", "LOGOFF -> Sun Mar 01 13:00:00 2026      (01:00:0",
                               "\r\n"},
                    LogEndCase{"CarriageReturn", "LOGON  -> Sun Mar 01 12:00:00 2026\r\r", "\r\n"}),
    [](const auto& tested) { return std::string(tested.param.name); });

// Runs `body` in a child process that is killed if it takes longer than
// `seconds`; true when it returned true in time.
bool finishesInTime(const std::function<bool()>& body, unsigned seconds = 10) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(seconds);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(SettingsFileTest, ALogThatIsNoRegularFileIsRefusedWithoutWaiting) {
    writeCurrentSettings("[Status]\nSeekAddress=0\nCarrierDetect=0\n");
    const auto logPath = dir.path() / "Kronodex.DAT";
    const std::vector<std::pair<const char*, std::function<void()>>> kinds = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(logPath.c_str(), 0600), 0); }},
        {"directory", [&] { std::filesystem::create_directory(logPath); }},
        {"device", [&] { std::filesystem::create_symlink("/dev/null", logPath); }},
    };
    for (const auto& [kind, make] : kinds) {
        make();
        EXPECT_TRUE(finishesInTime([&] {
            start();
            scheduler.advanceSeconds(2);  // LOGON due at 1 s
            return !boxes.shown().empty() &&
                   boxes.shown().back().text ==
                       "Cannot open data log file!\nEntries won't be logged. :-(" &&
                   read("LastLogON", "Time") == "0";
        })) << kind;
        std::filesystem::remove(logPath);
    }
}

// The file-size limit stands in for a full disk: a write past it falls short.
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

// Standard error into a pipe while it lives: a captured file would itself run
// into the file-size limit.
class StderrPipe {
public:
    StderrPipe() {
        std::fflush(stderr);
        if (::pipe(fds_) == 0) {
            saved_ = ::dup(2);
            ::dup2(fds_[1], 2);
        }
    }
    std::string finish() {
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        ::close(fds_[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fds_[0]);
        return text;
    }

private:
    int fds_[2] = {-1, -1};
    int saved_ = -1;
};

TEST_F(SettingsFileTest, AShortWriteToTheLogIsUndoneAndTheSessionStaysRecoverable) {
    // Older entries make the log longer than the settings file, so that only the
    // log runs into the limit.
    std::string older;
    while (older.size() < 8000) {
        older += meter::FormatLogOnEntry(Local(2026, 3, 1), nullptr);
    }
    testsupport::writeFile(dir.path() / "Kronodex.DAT", older);
    writeCurrentSettings("[Status]\nSeekAddress=0\nCarrierDetect=0\n");
    start();
    scheduler.advanceSeconds(2);
    const std::string logged = log();
    ASSERT_EQ(logged.size(), older.size() + 37);
    const std::string logOn = read("LastLogON", "Time");
    StderrPipe capture;
    {
        FullDisk full(logged.size() + 4);
        endSession();
    }
    const std::string errors = capture.finish();
    EXPECT_EQ(log(), logged);  // no "LOGO" left to run into the next entry
    EXPECT_NE(errors.find("cannot write the session log " + logPath().string()), std::string::npos)
        << errors;
    // An end of session is told without a box that would hold the close up.
    EXPECT_TRUE(boxes.shown().empty());
    ASSERT_FALSE(notifications.shown().empty());
    EXPECT_EQ(notifications.shown().back().body,
              "Cannot open data log file!\nEntries won't be logged. :-(");
    // The close saved, but the session without its LOGOFF is still there to recover.
    EXPECT_EQ(read("Special", "hwnd"), "0");
    EXPECT_EQ(read("LastLogON", "BackupTime"), logOn);
}

TEST_F(SettingsFileTest, ASettingsWriteThatFailsWithTheLogIsReportedToo) {
    writeCurrentSettings("[Status]\nSeekAddress=0\nCarrierDetect=0\n");
    start();
    scheduler.advanceSeconds(2);
    const std::string logged = log();
    const std::string before = settings();
    StderrPipe capture;
    {
        FullDisk full(logged.size() + 4);
        endSession();
    }
    const std::string errors = capture.finish();
    EXPECT_EQ(log(), logged);
    EXPECT_EQ(settings(), before);
    EXPECT_NE(errors.find("cannot write the session log"), std::string::npos) << errors;
    EXPECT_NE(errors.find("cannot save the settings in"), std::string::npos) << errors;
}

}  // namespace

// The LOGON's keys could not be saved (a read-only file, a full disk), but its
// entry reached the log: the LOGOFF still measures the session, also once the
// file can be written again.
TEST_F(SettingsFileTest, ALogOffMeasuresFromTheLogOnTheMeterHoldsWhenItsSaveFailed) {
    const std::vector<std::pair<const char*, std::function<void(bool)>>> failures = {
        {"read-only", [&](bool on) { ::chmod(settingsPath().c_str(), on ? 0444 : 0600); }},
        {"full disk", [&, full = std::make_shared<std::unique_ptr<FullDisk>>()](
                          bool on) { *full = on ? std::make_unique<FullDisk>(100) : nullptr; }},
    };
    for (const auto& [name, failing] : failures) {
        clock.setCalendar(Local(2026, 3, 10, 12, 0, 0));
        std::filesystem::remove(dir.path() / "Kronodex.DAT");
        writeCurrentSettings("[Status]\nSeekAddress=0\nCarrierDetect=0\n");
        scheduler.startNewRun();
        start();
        StderrPipe capture;
        failing(true);
        scheduler.advanceSeconds(2);  // LOGON at 12:00:01
        failing(false);
        capture.finish();
        ASSERT_TRUE(meter->model().connected()) << name;
        ASSERT_EQ(read("LastLogON", "Time"), "0") << name << ": the LOGON's keys were saved";
        scheduler.advanceSeconds(59);
        endSession();
        EXPECT_NE(log().find("LOGOFF -> Tue Mar 10 12:01:01 2026      (00:01:00)"),
                  std::string::npos)
            << name << ": " << log();
    }
}

// A failure is said once, not at every backup; after a save that succeeded the
// same failure is news again and is said again.
TEST_F(SettingsFileTest, ASaveFailureThatRecursAfterASuccessfulSaveIsReportedAgain) {
    writeCurrentSettings("[Status]\nSeekAddress=0\nCarrierDetect=0\nBackup=1\n");
    start();
    scheduler.advanceSeconds(2);  // LOGON at 1 s; backups at the ticks of 75, 135, 195 s
    ASSERT_TRUE(meter->model().connected());
    int at = 2;
    const auto backupsUntil = [&](int second, bool full) {
        std::unique_ptr<FullDisk> disk = full ? std::make_unique<FullDisk>(100) : nullptr;
        scheduler.advanceSeconds(second - at);
        at = second;
    };
    StderrPipe capture;
    backupsUntil(80, true);
    const std::string failed = settings();
    backupsUntil(140, false);
    const std::string saved = settings();
    backupsUntil(200, true);
    const std::string errors = capture.finish();
    EXPECT_NE(saved, failed) << "the second backup reached the file";
    EXPECT_EQ(settings(), saved) << "the old file stays whole";
    std::size_t said = 0;
    for (auto found = errors.find("cannot save the settings in"); found != std::string::npos;
         found = errors.find("cannot save the settings in", found + 1)) {
        ++said;
    }
    EXPECT_EQ(said, 2u) << errors;
}

// A LOGON whose entry could not be written at all (the log a directory for a
// while): its session's LOGOFF is still measured from its own start, not from
// the run's earlier session.
TEST_F(SettingsFileTest, ALogOffIsMeasuredFromItsOwnLogOnNotAnEarlierSessions) {
    writeCurrentSettings("[Status]\nSeekAddress=0\n");
    setCarrier(true);
    start();
    scheduler.advanceSeconds(11);  // LOGON at 12:00:01
    setCarrier(false);
    scheduler.advanceSeconds(1);  // LOGOFF at 12:00:12
    const auto logPath = dir.path() / "Kronodex.DAT";
    const std::string first = log();
    std::filesystem::rename(logPath, dir.path() / "kept");
    std::filesystem::create_directory(logPath);
    setCarrier(true);
    scheduler.advanceSeconds(1);  // LOGON at 12:00:13: "Cannot open data log file!"
    ASSERT_TRUE(meter->model().connected());
    std::filesystem::remove(logPath);
    std::filesystem::rename(dir.path() / "kept", logPath);
    scheduler.advanceSeconds(99);
    setCarrier(false);
    scheduler.advanceSeconds(1);  // LOGOFF at 12:01:53
    // Its LOGON, which the log could not take then, goes before its LOGOFF.
    EXPECT_EQ(log(), first + "LOGON  -> Tue Mar 10 12:00:13 2026\r\r\n" +
                         "LOGOFF -> Tue Mar 10 12:01:53 2026      (00:01:40)\r\n\r\r\n");
}

// Each setting's default is written once, in its row: a key missing from the file
// reads as the field a new MeterSettings, AlertSettings or report holds.
TEST_F(SettingsFileTest, AMissingKeyReadsAsTheFieldsDefault) {
    const meter::MeterSettings fresh;
    for (const auto* row : meter::settingkeys::kSettingsNumberRows) {
        EXPECT_EQ(meter::ReadProfileInt16(*row), fresh.*row->field) << row->key;
    }
    for (const auto* row : meter::settingkeys::kSettingsTextRows) {
        EXPECT_EQ(meter::ReadProfileText(*row), fresh.*row->field) << row->key;
    }
    meter::MeterSettings read;
    meter::ReadStartupOptions(read);
    EXPECT_EQ(read.Trigger, fresh.Trigger);
    EXPECT_EQ(read.freeFromMinute, fresh.freeFromMinute);
    EXPECT_EQ(fresh.portIndex, fresh.nComPort - 1);

    const meter::AlertSettings alerts = meter::ReadAlertSettings();
    const meter::AlertSettings newAlerts;
    EXPECT_EQ(alerts.enabled, newAlerts.enabled);
    EXPECT_EQ(alerts.lowBalanceMinutes, newAlerts.lowBalanceMinutes);
    EXPECT_EQ(alerts.debit, newAlerts.debit);
    EXPECT_EQ(alerts.freeTimeEndingMinutes, newAlerts.freeTimeEndingMinutes);

    const history::ReportSettings report;
    const std::pair<int, int> reportFields[] = {
        {report.iDayOfMonth, fresh.iDayOfMonth},
        {report.iMonthIndex, fresh.iMonthIndex},
        {report.iYear, fresh.iYear},
        {report.iDaysInMonth, fresh.iDaysInMonth},
        {report.iHourPerMonth, fresh.iHourPerMonth},
    };
    for (const auto& [reported, engine] : reportFields) {
        EXPECT_EQ(reported, engine);
    }
}
