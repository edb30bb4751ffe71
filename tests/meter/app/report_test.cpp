// `kronodex report` run as a user runs it, on a home made by the engine itself.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "meter/engine/hmstime.h"
#include "meter/engine/sessionlog.h"
#include "tests/meter/engine/meterfixture.h"

namespace {

constexpr const char* kDialer = "Dial-Up Networking";

// Runs the built program with `arguments` in the fixture's folder, without any
// display; its standard output.
std::string runReport(const std::filesystem::path& dir, const std::string& arguments,
                      int* status = nullptr) {
    const std::string command = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                                "-u QT_QPA_PLATFORM HOME='" + dir.string() + "' XDG_CONFIG_HOME='" +
                                (dir / "config").string() + "' TZ=UTC " + KRONODEX_BINARY +
                                " report " + arguments;
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            out.append(buffer, got);
        }
        const int rc = ::pclose(pipe);
        if (status) {
            *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        }
    }
    return out;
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

TEST_F(ReportBlackBox, JsonFiguresAreTheEnginesCounters) {
    runScriptedMonth();
    const auto cumulative = meter::TotalSeconds(meter->counters.cumulativeTime);
    const auto balance = meter::TotalSeconds(meter->counters.monthlyBalance);
    ASSERT_GT(cumulative, 0);
    ASSERT_EQ(meter->counters.DebitMode, 0);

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
    EXPECT_NE(runReport(dir.path(), "")
                  .find("Used        " + meter::FormatHms(meter->counters.cumulativeTime)),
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

    // Arguments the report cannot follow, and a log named but absent: a failure status.
    for (const auto& [arguments, expected] : std::vector<std::pair<std::string, int>>{
             {"--period x", 2},
             {"--bogus", 2},
             {"--log", 2},
             {"--json --csv", 2},
             {"--log /nonexistent/Kronodex.DAT", 1},
         }) {
        EXPECT_EQ((runReport(dir.path(), arguments + " 2>/dev/null", &status), status), expected)
            << arguments;
    }
}

}  // namespace
