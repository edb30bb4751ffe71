// The history window on Qt's offscreen platform, following a log that grows.
#include "meter/historywindow/historywindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <ctime>

#include "meter/engine/sessionlog.h"
#include "platform/posix/instance.h"
#include "tests/support/tempdir.h"

namespace {

// Builds one finished session as log text: the log-on entry at `on`, then the log-off entry
// `seconds` later, which is also handed the log-on time in decimal. Both halves must come from the
// same `on`.
std::string session(platform::CalendarTime on, int seconds) {
    return meter::FormatLogOnEntry(on, nullptr) +
           meter::FormatLogOffEntry(on + seconds, std::to_string(on));
}

// Runs the event loop until `done` holds or ten seconds pass. Sleeping instead would starve the
// window, whose updates arrive as events on this thread. The condition is asked once more at the
// end, so one that turned true in the last round still counts.
bool waitUntil(const std::function<bool()>& done) {
    QDeadlineTimer bound(10000);
    while (!done() && !bound.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return done();
}

TEST(HistoryWindow, ShowsThePeriodAndFollowsTheLog) {
    testsupport::TempDir dir;
    testsupport::IsolatedHome home{dir.path()};
    const platform::CalendarTime now = std::time(nullptr);
    const platform::CalendarTime start = now - 12 * 86400;
    std::tm first{};
    gmtime_r(&start, &first);
    // tm_year counts from 1900 and needs the correction; tm_mon counts from 0, as iMonthIndex
    // does, and goes in unchanged. The 9 hours used and 21 left add up to the allowance of 30.
    testsupport::writeFile(home.configDir() / "Kronodex.ini",
                           "[Service]\niYear=" + std::to_string(first.tm_year + 1900) +
                               "\niMonthIndex=" + std::to_string(first.tm_mon) +
                               "\niDayOfMonth=" + std::to_string(first.tm_mday) +
                               "\niDaysInMonth=30\niHourPerMonth=30\n[CumulTime]\nnOrgHours=9\n"
                               "[LeftTime]\nnLeftHours=21\n");
    std::string log;
    for (int day = 0; day < 12; ++day) {
        // Subtracting start % 86400 goes back to midnight UTC, so the sessions begin at 19:00 on
        // twelve days in a row, the last of them yesterday. They last from 1800 s on day 0 to 7300
        // s on day 11.
        log += session(start - start % 86400 + day * 86400 + 19 * 3600, 1800 + day * 500);
    }
    const auto logPath = dir.path() / "Kronodex.DAT";
    testsupport::writeFile(logPath, log);

    meter::HistoryWindow window(logPath.string(), home.configDir().string());
    window.show();
    // The 9 hours are nOrgHours from the settings file. The logged sessions add up to 54600 s, or
    // 15:10:00, so a figure summed from the log would fail here.
    EXPECT_NE(window.figures().indexOf("Used        09:00:00"), -1)
        << window.figures().toStdString();
    EXPECT_NE(window.figures().indexOf("Runs out"), -1);

    // A session appended by the meter, and a line of noise: the window follows.
    testsupport::writeFile(logPath, log + session(now - 600, 300) + "noise\r\n");
    // No reload is called: the window has to notice the rewritten file by itself. The noise line
    // gives a text that was not there before, so waiting for it cannot succeed on the old figures.
    EXPECT_TRUE(waitUntil([&] {
        return window.figures().contains("1 line(s) that are no entries");
    })) << window.figures().toStdString();

    const char* env = std::getenv("KRONODEX_PICTURES_DIR");
    // An empty variable counts as unset; an empty path would put the picture into the current
    // directory.
    const std::filesystem::path folder = env && *env ? std::filesystem::path(env) : dir.path();
    QApplication::processEvents();
    EXPECT_TRUE(
        window.grab().save(QString::fromStdString((folder / "historywindow.png").string())));
}

// Without a settings file the window says so; with a session the meter runs, the
// session counts up to now.
TEST(HistoryWindow, SaysWhatIsMissingAndCountsTheRunningSession) {
    testsupport::TempDir dir;
    testsupport::IsolatedHome home{dir.path()};
    const auto logPath = dir.path() / "Kronodex.DAT";
    meter::HistoryWindow window(logPath.string(), home.configDir().string());
    EXPECT_TRUE(window.figures().startsWith("no settings file")) << window.figures().toStdString();

    const platform::CalendarTime now = std::time(nullptr);
    std::tm today{};
    gmtime_r(&now, &today);
    const platform::CalendarTime logOn = now - 600;
    testsupport::writeFile(home.configDir() / "Kronodex.ini",
                           "[Service]\niYear=" + std::to_string(today.tm_year + 1900) +
                               "\niMonthIndex=" + std::to_string(today.tm_mon) +
                               "\niDayOfMonth=1\n[LastLogON]\nTime=" + std::to_string(logOn) +
                               "\nBackupTime=" + std::to_string(logOn) + "\n");
    testsupport::writeFile(logPath, meter::FormatLogOnEntry(logOn, nullptr));
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    // The log holds a LOGON alone and no meter runs yet, so the entry is left out of the figures
    // and counted as incomplete.
    window.reload();
    EXPECT_NE(window.figures().indexOf("Left out of the log: 1 LOGON(s) without a LOGOFF"), -1)
        << "no meter runs: " << window.figures().toStdString();
    // Holding the instance lock makes this process pass for the running meter. It has to live
    // until the last check, and the same log must now be read as a session in progress.
    const platform::InstanceLock meterRuns("kronodex");
    ASSERT_TRUE(meterRuns.acquired());
    window.reload();
    // The last digit is left open: log-on was 600 s ago, which gives 00:10:00, and up to nine
    // seconds spent by the test still match.
    EXPECT_NE(window.figures().indexOf("Used        00:10:0"), -1)
        << window.figures().toStdString();
    EXPECT_NE(window.figures().indexOf("Running     00:10:0"), -1);
}

TEST(HistoryWindow, EscapeAndCtrlWCloseIt) {
    testsupport::TempDir dir;
    testsupport::IsolatedHome home{dir.path()};
    for (const QKeyCombination keys :
         {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_W)}) {
        // A new window for each key, because the key before has closed its own.
        meter::HistoryWindow window((dir.path() / "Kronodex.DAT").string(),
                                    home.configDir().string());
        window.show();
        window.activateWindow();
        // The key click needs an active window to reach its shortcuts, so the test stops here if
        // activation fails instead of blaming the key.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, keys.key(), keys.keyboardModifiers());
        EXPECT_FALSE(window.isVisible()) << keys.toCombined();
    }
}

}  // namespace
