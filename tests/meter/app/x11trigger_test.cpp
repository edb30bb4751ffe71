// The built program on a real X server: the dialer's window, opened by another
// process, starts the session; closing it ends the session.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <csignal>
#include <cstring>
#include <ctime>

#include "tests/meter/app/meterprocess.h"
#include "tests/support/tempdir.h"
#include "tests/support/xvfb.h"

namespace {

constexpr const char* kDialerTitle = "Dial-Up Test Dialer";

// A process that shows one top-level window titled `title` until it is killed.
pid_t OpenWindowInAnotherProcess(const std::string& display, const std::string& title) {
    const pid_t child = ::fork();
    if (child != 0) {
        return child;
    }
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        ::_exit(1);
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(std::strlen(title.c_str())), title.c_str());
    xcb_map_window(c, w);
    xcb_flush(c);
    for (;;) {
        ::pause();
    }
}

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
    const auto log = [&] { return testsupport::readFile(dir.path() / "Kronodex.DAT"); };

    apptest::MeterProcess meter(dir.path(), {}, {{"DISPLAY", server.displayName()}});
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        return testsupport::readFile(home.configDir() / "Kronodex.ini")
                   .find("hwnd=" + std::to_string(meter.pid())) != std::string::npos;
    })) << meter.errors();
    ::sleep(2);  // the meter watches for two seconds without a dialer
    EXPECT_EQ(log(), "");

    const pid_t dialer = OpenWindowInAnotherProcess(server.displayName(), kDialerTitle);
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
