// The built program on a real X server: the dialer's window, opened by another
// process, starts the session; closing it ends the session.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <csignal>
#include <cstring>
#include <ctime>

#include "tests/meter/app/meterprocess.h"
#include "tests/support/tempdir.h"
#include "tests/support/x11driver.h"
#include "tests/support/x11observer.h"
#include "tests/support/xvfb.h"

namespace {

constexpr const char* kDialerTitle = "Dial-Up Test Dialer";

TEST(X11Trigger, DialerWindowStartsAndEndsTheSession) {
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
    const auto log = [&] { return testsupport::readFile(apptest::StateLog(dir.path())); };

    apptest::MeterProcess meter(dir.path(), {}, {{"DISPLAY", server.displayName()}});
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        return testsupport::readFile(home.configDir() / "Kronodex.ini")
                   .find("hwnd=" + std::to_string(meter.pid())) != std::string::npos;
    })) << meter.errors();
    // Other programs' windows, not the dialer's: the meter asks to hear of a
    // window's title changes as it reads the title, so each such request says
    // it has looked again. After two looks (the first one's detection tick is
    // then over) there is still no session.
    testsupport::X11Driver user(server.displayName());
    testsupport::X11Observer screen(server.displayName());
    for (const char* other : {"Another Program", "Yet Another Program"}) {
        const xcb_window_t w = user.openWindow(other);
        ASSERT_TRUE(apptest::waitFor(
            20, [&] { return (screen.heardOf(w) & XCB_EVENT_MASK_PROPERTY_CHANGE) != 0; }))
            << "the meter never looked at " << other << "; " << meter.errors();
    }
    EXPECT_EQ(log(), "");

    const pid_t dialer =
        testsupport::OpenWindowInAnotherProcess(server.displayName(), kDialerTitle);
    EXPECT_TRUE(apptest::waitFor(10, [&] { return log().find("LOGON") != std::string::npos; }))
        << meter.errors();
    ::kill(dialer, SIGKILL);  // its connection closes, and its window with it
    ::waitpid(dialer, nullptr, 0);
    EXPECT_TRUE(apptest::waitFor(10, [&] { return log().find("LOGOFF") != std::string::npos; }));
    EXPECT_NE(log().find("      ("), std::string::npos);  // with a duration

    apptest::MeterProcess quit(dir.path(), {"quit"});
    EXPECT_EQ(meter.wait(20), 0);
    const std::string text = log();
    EXPECT_EQ(text.find("LOGON", text.find("LOGON") + 1), std::string::npos) << text;  // only one
    EXPECT_EQ(text.find("LOGOFF", text.find("LOGOFF") + 1), std::string::npos) << text;
}

}  // namespace
