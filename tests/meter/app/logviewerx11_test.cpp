// The built program on a private X server, driven with the keyboard and mouse as
// a user would: the readout opens the main display, "&Read Log" shows the log,
// typing and closing asks to save, and Yes writes the text area's bytes while
// keeping the LOGOFF the meter wrote meanwhile.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstring>

#include "tests/meter/app/meterprocess.h"
#include "tests/support/tempdir.h"
#include "tests/support/x11driver.h"
#include "tests/support/xvfb.h"

namespace {

using testsupport::keysym::kAlt;
using testsupport::keysym::kReturn;
using testsupport::keysym::kTab;

constexpr const char* kDialerTitle = "Log Viewer Test Dialer";
constexpr const char* kLog =
    "LOGON  -> Sun Dec 03 19:59:12 1995\r\r\n"
    "LOGOFF -> Sun Dec 03 20:59:12 1995      (01:00:00)\r\n\r\r\n";

TEST(LogViewerOnX11, ReadLogSavesTheTypedTextAndKeepsTheLogOffWrittenMeanwhile) {
    if (!testsupport::Xvfb::installed()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    testsupport::Xvfb server;
    ASSERT_TRUE(server.running());
    testsupport::TempDir dir;
    testsupport::IsolatedHome home(dir.path());
    testsupport::writeFile(
        home.configDir() / "Kronodex.ini",
        apptest::SettingsText(dir.path(), std::string("CarrierDetect=0\nSeekAddress=0\nTrigger=") +
                                              kDialerTitle + "\n"));
    testsupport::writeFile(apptest::StateLog(dir.path()), kLog);
    const auto log = [&] { return testsupport::readFile(apptest::StateLog(dir.path())); };

    const pid_t dialer =
        testsupport::OpenWindowInAnotherProcess(server.displayName(), kDialerTitle);
    apptest::MeterProcess meter(dir.path(), {},
                                {{"DISPLAY", server.displayName()}, {"QT_QPA_PLATFORM", "xcb"}});
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        return log().find("LOGON", std::strlen(kLog)) != std::string::npos;
    })) << meter.errors();
    testsupport::X11Driver user(server.displayName());
    ASSERT_TRUE(user.connected());

    // The readout opens the main display; Alt+R presses "&Read Log".
    std::vector<xcb_window_t> readout;
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        readout = user.windows("", meter.pid());
        return readout.size() == 1;
    })) << meter.errors();
    std::vector<xcb_window_t> display;
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        user.click(readout.front(), 0.5, 0.5, 2);
        display = user.windows("Internet Tickwise\xC2\xA9", meter.pid());
        std::erase(display, readout.front());
        return !display.empty();
    })) << meter.errors();
    const xcb_window_t viewer = user.openBy("Internet Daily Log", [&] {
        user.keys(display.front(), {kAlt, 'r'}, true);
    });
    ASSERT_NE(viewer, 0u) << meter.errors();

    // Typed at the caret, which starts at the beginning of the log.
    const std::string atOpen = log();
    user.keys(viewer, {'n', 'o', 't', 'e'});
    // The dialer goes away: the meter logs off while the viewer is open.
    ::kill(dialer, SIGKILL);
    ::waitpid(dialer, nullptr, 0);
    ASSERT_TRUE(apptest::waitFor(20, [&] { return log().size() > atOpen.size(); }));
    const std::string tail = log().substr(atOpen.size());
    ASSERT_EQ(tail.rfind("LOGOFF -> ", 0), 0u) << tail;

    // Tab to OK, press it (once: a second Tab would move on): the question; Enter
    // answers Yes once the question has the keyboard.
    user.keys(viewer, {kTab, kReturn});
    xcb_window_t question = 0;
    ASSERT_TRUE(apptest::waitFor(20, [&] { return (question = user.window("Warning")); }))
        << meter.errors();
    ASSERT_TRUE(user.waitForKeyboard(question)) << meter.errors();
    user.keys(question, {kReturn});
    ASSERT_TRUE(apptest::waitFor(20, [&] { return log().rfind("note", 0) == 0; })) << log();
    EXPECT_EQ(log(), "note" + atOpen + tail);

    apptest::MeterProcess quit(dir.path(), {"quit"});
    EXPECT_EQ(meter.wait(20), 0) << meter.errors();
}

}  // namespace
