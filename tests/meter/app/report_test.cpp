// `kronodex report` run as a user runs it, on a home made by the engine itself.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <map>

#include "meter/engine/hmstime.h"
#include "meter/engine/sessionlog.h"
#include "platform/posix/instance.h"
#include "tests/meter/app/meterprocess.h"
#include "tests/meter/engine/meterfixture.h"
#include "tests/support/timezone.h"

namespace {

constexpr const char* kDialer = "Dial-Up Networking";

// The zone the test runs in: the report reads the log in it, as the meter wrote it.
std::string testZone() {
    const char* zone = std::getenv("TZ");
    return zone && *zone ? zone : "UTC";
}

struct ReportRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the built program's report with `arguments` (as a shell reads them) in
// `dir` as the home, working directory and settings folder's parent, without any
// display, the variables in `env` set before it.
ReportRun report(const std::filesystem::path& dir, const std::string& arguments,
                 const std::string& env = "") {
    const std::filesystem::path errors = testsupport::runRoot() / "report.stderr";
    const std::string command =
        "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
        "-u QT_QPA_PLATFORM -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME HOME='" +
        dir.string() + "' XDG_CONFIG_HOME='" + (dir / "config").string() + "' XDG_RUNTIME_DIR='" +
        (dir / "runtime").string() + "' TZ='" + testZone() + "' " + env + " " + KRONODEX_BINARY +
        " report " + arguments + " 2>'" + errors.string() + "'";
    ReportRun run;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            run.out.append(buffer, got);
        }
        const int rc = ::pclose(pipe);
        run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    run.err = testsupport::readFile(errors);
    return run;
}

// The standard output of the report, and its status in `status`.
std::string runReport(const std::filesystem::path& dir, const std::string& arguments,
                      int* status = nullptr) {
    ReportRun run = report(dir, arguments);
    if (status) {
        *status = run.status;
    }
    return run.out;
}

// Every name under `dir` with its kind, size and modification time: what a run
// that touches no file leaves as it found it.
std::map<std::string, std::string> tree(const std::filesystem::path& dir) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        entries[std::filesystem::relative(entry.path(), dir).string()] =
            std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + " " +
            std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
    }
    return entries;
}

class ReportBlackBox : public metertest::MeterTest {
protected:
    // A month of evening sessions by the engine on virtual time: the dialer's
    // window open from 22:40 for a little longer each day, the free window from
    // 23:00 to 07:00. Then the meter closes and saves its counters.
    void runScriptedMonth() {
        clock.setCalendar(metertest::Local(2026, 3, 1, 9, 0, 0));
        writeCurrentSettings(std::string("[Status]\nSeekAddress=0\nCarrierDetect=0\nTrigger=") +
                             kDialer +
                             "\nFreeTime=1\nFromTo=1\nBackup=0\n[Service]\niHourPerMonth=20\n"
                             "FromHour=23\nFromMinute=0\nToHour=7\nToMinute=0\n");
        setKeys({"Service/iHourPerMonth=20", "Service/FromHour=23", "Service/ToHour=7"});
        start();
        for (int day = 1; day <= 25; ++day) {
            scheduler.advanceSeconds(
                static_cast<int>(metertest::Local(2026, 3, day, 22, 40, 0) - clock.now()));
            windows.open(kDialer);
            scheduler.advanceSeconds(1200 + day * 137);
            windows.close(kDialer);
            scheduler.advanceSeconds(2);
        }
        meter->dispatch(platform::WM_QUERYENDSESSION, 0, 0);
    }
};

// The scenarios that depend on the local time, in a zone without daylight saving
// and in one east and one west of it with.
class ReportInZone : public ReportBlackBox, public testing::WithParamInterface<const char*> {
protected:
    testsupport::ScopedZone zone{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Zones, ReportInZone,
                         testing::Values("UTC", "Europe/Berlin", "America/New_York"),
                         [](const testing::TestParamInfo<const char*>& zone) {
                             std::string name = zone.param;
                             std::replace(name.begin(), name.end(), '/', '_');
                             return name;
                         });

TEST_P(ReportInZone, JsonFiguresAreTheEnginesCounters) {
    runScriptedMonth();
    const auto cumulative = meter::TotalSeconds(meter->model().counters().cumulativeTime);
    const auto balance = meter::TotalSeconds(meter->model().counters().monthlyBalance);
    ASSERT_GT(cumulative, 0);
    ASSERT_EQ(meter->model().counters().DebitMode, 0);

    int status = -1;
    const std::string out = runReport(dir.path(), "--json", &status);
    ASSERT_EQ(status, 0) << out;
    QJsonParseError error{};
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(out), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << out;
    EXPECT_EQ(json["period"].toObject()["start"].toString(), "2026-03-01");
    EXPECT_EQ(json["period"].toObject()["end"].toString(), "2026-03-31");
    EXPECT_EQ(json["allowance_seconds"].toInteger(), 20 * 3600);
    EXPECT_EQ(json["used_seconds"].toInteger(), cumulative);
    EXPECT_EQ(json["balance_seconds"].toInteger(), balance);
    EXPECT_FALSE(json["debit"].toBool());
    EXPECT_TRUE(json["forecast_runout"].isNull()) << "the period is over by the real clock";
    EXPECT_EQ(json["skipped_lines"].toInteger(), 0);

    // Per day, from the log: every session, its time, and the charged part, which
    // the engine counts only up to its last 15-second tick of each session.
    const QJsonArray days = json["days"].toArray();
    ASSERT_EQ(days.size(), 31);
    qint64 charged = 0, sessions = 0;
    for (const auto& value : days) {
        const QJsonObject day = value.toObject();
        charged += day["charged_seconds"].toInteger();
        sessions += day["sessions"].toInteger();
        EXPECT_LE(day["charged_seconds"].toInteger(), day["seconds"].toInteger());
    }
    EXPECT_EQ(sessions, 25);
    EXPECT_EQ(days[0].toObject()["seconds"].toInteger(), 1200 + 137);
    EXPECT_GE(charged, cumulative);
    EXPECT_LE(charged, cumulative + 15 * sessions);

    // The same figures in the other two forms.
    const std::string csv = runReport(dir.path(), "--csv");
    EXPECT_NE(csv.find("\nperiod,2026-03-01,2026-03-31,"), std::string::npos) << csv;
    EXPECT_NE(
        runReport(dir.path(), "")
            .find("Used        " + meter::FormatHms(meter->model().counters().cumulativeTime)),
        std::string::npos);
}

// The chart of a period that began 20 days ago, written where KRONODEX_PICTURES_DIR
// says (docs/pictures for the documentation), else in the test's folder.
TEST_F(ReportBlackBox, ChartIsAPicture) {
    const platform::CalendarTime now = std::time(nullptr);
    const platform::CalendarTime start = now - 20 * 86400;
    std::tm first{};
    gmtime_r(&start, &first);
    std::string log;
    std::int64_t used = 0;
    for (int day = 0; day <= 20; ++day) {
        const platform::CalendarTime midnight = start - start % 86400 + day * 86400;
        const int length = 1800 + (day * 2711) % 7200;
        const platform::CalendarTime on = midnight + 20 * 3600 + (day % 3) * 3600;
        if (on + length > now) {
            break;
        }
        log += meter::FormatLogOnEntry(on, nullptr) +
               meter::FormatLogOffEntry(on + length, std::to_string(on));
        used += length;
    }
    testsupport::writeFile(dir.path() / "Kronodex.DAT", log);
    writeSettings("[Service]\niYear=" + std::to_string(first.tm_year + 1900) + "\niMonthIndex=" +
                  std::to_string(first.tm_mon) + "\niDayOfMonth=" + std::to_string(first.tm_mday) +
                  "\niDaysInMonth=30\niHourPerMonth=40\nFromHour=22\nToHour=6\n"
                  "[Status]\nFreeTime=1\nFromTo=1\n[CumulTime]\nnOrgHours=" +
                  std::to_string(used / 3600) +
                  "\n[LeftTime]\nnLeftHours=" + std::to_string(40 - used / 3600) + "\n");
    const char* env = std::getenv("KRONODEX_PICTURES_DIR");
    const std::filesystem::path folder = env && *env ? std::filesystem::path(env) : dir.path();
    const std::filesystem::path picture = folder / "historychart.png";
    int status = -1;
    runReport(dir.path(), "--chart '" + picture.string() + "'", &status);
    ASSERT_EQ(status, 0);
    const QImage image(QString::fromStdString(picture.string()));
    EXPECT_EQ(image.size(), QSize(900, 480));
    EXPECT_EQ((runReport(dir.path(), "--chart /nonexistent/dir/x.png", &status), status), 1);

    // The format the name asks for, whatever the letter case of its ending.
    for (const auto& [name, magic] : std::vector<std::pair<std::string, std::string>>{
             {"chart.PNG", "\x89PNG\r\n"},
             {"chart.jpg", "\xFF\xD8\xFF"},
             {"chart.jpeg", "\xFF\xD8\xFF"},
             {"chart.svg", "<?xml"},
         }) {
        runReport(dir.path(), "--chart=" + name, &status);
        EXPECT_EQ(status, 0) << name;
        const std::string bytes = testsupport::readFile(dir.path() / name);
        EXPECT_EQ(bytes.substr(0, magic.size()), magic) << name;
        if (name.ends_with(".svg")) {
            EXPECT_NE(bytes.find("<svg"), std::string::npos);
            EXPECT_NE(bytes.find("Earlier periods (charged)"), std::string::npos);
        }
    }
}

// During a session the meter saves its counters only now and then; the report
// counts what the meter counted since, so its figures are the readout's: run with
// the clock at the meter's last count, while a meter holds the instance lock.
TEST_P(ReportInZone, DuringASessionTheFiguresAreTheReadouts) {
    const std::filesystem::path runtime = dir.path() / "runtime";
    std::filesystem::create_directories(runtime);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    clock.setCalendar(metertest::Local(2026, 3, 10, 21, 0, 0));
    writeCurrentSettings(std::string("[Status]\nSeekAddress=0\nCarrierDetect=0\nTrigger=") +
                         kDialer +
                         "\nBackup=10\n[Service]\niHourPerMonth=20\n"
                         "[CumulTime]\nnOrgHours=3\n[LeftTime]\nnLeftHours=17\n");
    start();
    scheduler.advanceSeconds(60);
    windows.open(kDialer);
    const platform::InstanceLock lock("kronodex");
    ASSERT_TRUE(lock.acquired());
    for (const int minutes : {4, 25}) {  // before the first backup, and after two
        scheduler.advanceSeconds(minutes * 60 - (minutes == 25 ? 4 * 60 : 0));
        const platform::CalendarTime counted = meter->sessionClock().lastTick();
        char at[64];
        std::strftime(at, sizeof at, "%Y-%m-%d %H:%M:%S", std::localtime(&counted));
        const ReportRun run =
            report(dir.path(), "--json",
                   "LD_PRELOAD='" + std::string(KX_FAKETIME_LIBRARY) + "' FAKETIME='" + at +
                       "' ASAN_OPTIONS='" + apptest::asanOptionsBesidePreloads() + "'");
        ASSERT_EQ(run.status, 0) << run.err;
        const QJsonObject json =
            QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
        const auto& c = meter->model().counters();
        EXPECT_EQ(json["used_seconds"].toInteger(), meter::TotalSeconds(c.cumulativeTime))
            << minutes;
        EXPECT_EQ(json["balance_seconds"].toInteger(), meter::TotalSeconds(c.monthlyBalance))
            << minutes;
        const QJsonObject running = json["running_session"].toObject();
        EXPECT_EQ(running["seconds"].toInteger(), meter::TotalSeconds(c.presentSession)) << minutes;
        EXPECT_EQ(json["unclosed_logons"].toInteger(), 0);
        // The day's row holds the session so far: three hours before this period's
        // log began, and the session's time.
        const QJsonArray days = json["days"].toArray();
        EXPECT_EQ(days[9].toObject()["charged_seconds"].toInteger(),
                  meter::TotalSeconds(c.presentSession))
            << minutes;
    }
}

TEST_F(ReportBlackBox, BadInputIsReportedNeverFatal) {
    const std::string badLog = std::string("\x00\x01garbage\xFF\r\n", 12) +
                               "LOGOFF -> Sun Mar 01 10:00:00 2026      (00:10:00)\r\r\n" +
                               "LOGON  -> Sun Mar 01 11:00:00 20";
    testsupport::writeFile(dir.path() / "Kronodex.DAT", badLog);
    writeSettings("[Service]\niYear=2999\niMonthIndex=0\niDayOfMonth=1\n");
    int status = -1;
    const std::string out = runReport(dir.path(), "--json", &status);
    EXPECT_EQ(status, 0);
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
    EXPECT_EQ(json["skipped_lines"].toInteger(), 2);
    EXPECT_EQ(json["unmatched_logoffs"].toInteger(), 1);
    EXPECT_EQ(json["period"].toObject()["start"].toString(), "2999-01-01");
    EXPECT_TRUE(json["forecast_runout"].isNull());
    EXPECT_TRUE(testsupport::readFile(dir.path() / "Kronodex.DAT") == badLog)
        << "the report writes nothing";
}

// The command line, as a table: what each case prints where, its status, and that
// a refused command line touches no file.
TEST_F(ReportBlackBox, EveryCommandLineCase) {
    writeSettings("[Service]\niYear=2026\niMonthIndex=0\niDayOfMonth=1\n");
    testsupport::writeFile(dir.path() / "other.DAT", "");
    std::filesystem::create_directory(dir.path() / "folder");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    struct Case {
        std::string arguments;
        int status;
        std::string out;  // the start of standard output
        std::string err;  // in standard error ("" for nothing at all)
    };
    const std::string usage = "usage: kronodex report";
    // A refused line is one line and where to read more, not the whole usage.
    const std::string tryHelp = "Try 'kronodex report --help' for more information.\n";
    const std::vector<Case> cases = {
        {"--help", 0, usage, ""},
        {"-h", 0, usage, ""},
        {"--json --help", 0, usage, ""},
        {"--bogus", 2, "", "kronodex: unknown option: --bogus\n" + tryHelp},
        {"extra", 2, "", "kronodex: unexpected argument: extra\n" + tryHelp},
        {"--period x", 2, "", "--period takes a number"},
        {"--period=-1", 2, "", "--period takes a number"},
        {"--period=", 2, "", "--period takes a number"},
        {"--period", 2, "", "--period needs a number"},
        {"--log", 2, "", "--log needs a file name"},
        {"--log=", 2, "", "--log needs a file name"},
        {"--json=1", 2, "", "--json takes no value"},
        {"--json --csv", 2, "", "--json and --csv exclude each other"},
        {"--alert --json", 2, "", "--alert and --json exclude each other"},
        {"--csv --chart c.png", 2, "", "--csv and --chart exclude each other"},
        {"--chart c.gif", 2, "", "--chart writes a .png, .jpg or .svg file, not c.gif"},
        {"--chart", 2, "", "--chart needs a file name"},
        {"--period 1", 0, "Billing period 2025-12-01 to 2025-12-31",
         "Kronodex.DAT: no session log"},
        {"--period=1", 0, "Billing period 2025-12-01 to 2025-12-31",
         "Kronodex.DAT: no session log"},
        {"--log other.DAT --json", 0, "{\n  \"version\": 2,", ""},
        {"--log=other.DAT --csv", 0, "kind,start,end,", ""},
        {"--log /nonexistent/Kronodex.DAT", 1, "", "/nonexistent/Kronodex.DAT: No such file"},
        {"--log folder", 1, "", "folder: not a regular file"},
        {"--log fifo", 1, "", "fifo: not a regular file"},
        {"--log /dev/null", 1, "", "/dev/null: not a regular file"},
    };
    for (const Case& c : cases) {
        const auto before = tree(dir.path());
        const ReportRun run = report(dir.path(), c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.err;
        EXPECT_EQ(run.out.substr(0, c.out.size()), c.out) << c.arguments << "\n" << run.out;
        if (c.err.empty()) {
            EXPECT_EQ(run.err, "") << c.arguments;
        } else {
            EXPECT_NE(run.err.find(c.err), std::string::npos) << c.arguments << "\n" << run.err;
        }
        if (c.status == 2) {
            EXPECT_EQ(run.out, "") << c.arguments;
            EXPECT_EQ(run.err.find(usage), std::string::npos) << c.arguments << ": the usage";
            EXPECT_EQ(tree(dir.path()), before) << c.arguments << ": a file was touched";
        }
    }
}

// Without a settings file the meter has never run: the report says so and fails,
// rather than describe a period of 1995. It creates nothing in the home, as it
// creates nothing anywhere: neither then nor with a settings file there.
TEST_F(ReportBlackBox, MissingInputsAreSaidAndTheHomeIsLeftAsItWas) {
    std::filesystem::remove_all(dir.path() / "config");
    auto before = tree(dir.path());
    for (const std::string arguments : {"", "--json", "--chart c.png", "--alert"}) {
        const ReportRun run = report(dir.path(), arguments);
        // --alert keeps 1 for "low": missing data is a status of its own there.
        EXPECT_EQ(run.status, arguments == "--alert" ? 3 : 1) << arguments;
        EXPECT_EQ(run.out, "") << arguments;
        EXPECT_NE(run.err.find("kronodex: no settings file " +
                               (dir.path() / "config/kronodex/Kronodex.ini").string() +
                               ": the meter has not run yet"),
                  std::string::npos)
            << arguments << "\n"
            << run.err;
        EXPECT_EQ(tree(dir.path()), before) << arguments;
    }

    writeSettings("[Service]\niYear=2026\niMonthIndex=0\niDayOfMonth=1\n");
    std::filesystem::create_directory(dir.path() / "runtime");  // the session's, as at login
    std::filesystem::permissions(dir.path() / "runtime", std::filesystem::perms::owner_all);
    // A running meter's rewrite of the settings in progress: not the report's to remove.
    testsupport::writeFile(dir.path() / "config/kronodex/.Kronodex.ini.a1B2c3", "[Service]\n");
    before = tree(dir.path());
    for (const std::string arguments : {"", "--json", "--csv", "--alert", "--chart c.svg"}) {
        const ReportRun run = report(dir.path(), arguments);
        EXPECT_EQ(run.status, 0) << arguments << "\n" << run.err;
        EXPECT_EQ(run.err,
                  "kronodex: " + (dir.path() / ".local/state/kronodex/Kronodex.DAT").string() +
                      ": no session log yet, so no sessions\n")
            << arguments;
        auto after = tree(dir.path());
        after.erase("c.svg");
        EXPECT_EQ(after, before) << arguments;
    }
}

// `--alert` for scripts: one line, and status 1 when the balance is below the
// low-balance threshold of [Alerts] or in debit.
TEST_F(ReportBlackBox, AlertSaysWhetherTheBalanceIsLow) {
    struct Case {
        std::string keys;
        int status;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"[LeftTime]\nnLeftHours=2\n", 0,
         "balance 02:00:00, not below the threshold of 60 minutes"},
        {"[LeftTime]\nnLeftHours=1\n", 0,
         "balance 01:00:00, not below the threshold of 60 minutes"},
        {"[LeftTime]\nnLeftHours=0\nnLeftMinutes=59\nnLeftSeconds=59\n", 1,
         "balance 00:59:59, below the threshold of 60 minutes"},
        {"[LeftTime]\nnLeftHours=1\n[Alerts]\nLowBalanceMinutes=90\n", 1,
         "balance 01:00:00, below the threshold of 90 minutes"},
        {"[LeftTime]\nnLeftHours=0\nnLeftMinutes=5\n[Alerts]\nLowBalanceMinutes=0\n", 0,
         "balance 00:05:00, no low-balance threshold set"},
        {"[LeftTime]\nnLeftHours=0\nnLeftMinutes=5\nDebitMode=1\n[Alerts]\nLowBalanceMinutes=0\n",
         1, "in debit by 00:05:00"},
        {"[LeftTime]\nnLeftHours=0\n[Status]\nNoTimeLimit=1\n", 0, "the allowance is unlimited"},
    };
    testsupport::writeFile(dir.path() / "Kronodex.DAT", "");
    for (const Case& c : cases) {
        writeSettings("[Service]\niYear=2026\niMonthIndex=0\niDayOfMonth=1\n" + c.keys);
        const ReportRun run = report(dir.path(), "--alert");
        EXPECT_EQ(run.status, c.status) << c.keys;
        EXPECT_EQ(run.out, c.line + "\n") << c.keys;
    }
}

}  // namespace
