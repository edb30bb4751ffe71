// The built program's readout on a private X server: pinned to every workspace,
// and the same X window while Status takes it off the top and puts it back (the
// test hears the requests a window manager would get).
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "meter/resources/dialogstatus.h"
#include "meter/resources/dialogstatusids.h"
#include "tests/meter/app/meterprocess.h"
#include "tests/support/tempdir.h"
#include "tests/support/x11driver.h"
#include "tests/support/x11observer.h"
#include "tests/support/xvfb.h"

namespace {

constexpr const char* kTitle = "Internet Tickwise\xC2\xA9";

// The observer's record of "above" requests is the measure here: "-" stands for taking the readout
// off the top and "+" for putting it back. Each step compares the whole record with the one before
// Status opened, so a missing or repeated request fails as well.
TEST(ReadoutOnX11, OnEveryWorkspaceAndOneWindowWhileStatusOpensAndCloses) {
    if (!testsupport::Xvfb::installed()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    testsupport::TempDir dir;
    testsupport::IsolatedHome home(dir.path());
    testsupport::writeFile(home.configDir() / "Kronodex.ini",
                           apptest::SettingsText(dir.path(), "StayOnTop=1\nSeekAddress=0\n"));
    // Declared before the meter, so on leaving the test the meter is ended first and its display
    // goes after it.
    testsupport::Xvfb server("1024x768x24");
    ASSERT_TRUE(server.running());
    // Connected before the meter starts, so that requests made with its first window are heard
    // too.
    testsupport::X11Observer ear(server.displayName());
    apptest::MeterProcess meter(dir.path(), {},
                                {{"DISPLAY", server.displayName()}, {"QT_QPA_PLATFORM", "xcb"}});
    testsupport::X11Driver user(server.displayName());
    ASSERT_TRUE(user.connected());
    xcb_window_t readout = 0;
    ASSERT_TRUE(apptest::waitFor(30, [&] {
        readout = user.window(kTitle);
        return readout != 0;
    })) << meter.errors();

    // In the window manager conventions 0xFFFFFFFF as the desktop number means all desktops.
    EXPECT_EQ(ear.numbers(readout, "_NET_WM_DESKTOP"), std::vector<std::uint32_t>{0xFFFFFFFF});
    // The property is a list of atoms in no fixed order, so each state is searched for.
    const auto states = ear.numbers(readout, "_NET_WM_STATE");
    EXPECT_NE(std::find(states.begin(), states.end(), ear.atom("_NET_WM_STATE_STICKY")),
              states.end());
    EXPECT_NE(std::find(states.begin(), states.end(), ear.atom("_NET_WM_STATE_ABOVE")),
              states.end())
        << "StayOnTop=1 puts it on top from the start";

    // Qt's own request as it made the window; what follows is the meter's.
    const std::string made = ear.aboveRequests(readout);
    // Right button, then the menu's "S&tatus...".
    xcb_window_t status = 0;
    // The whole gesture is repeated until the dialog shows, as a click or key may come too early.
    // The key is typed only when the menu did open, and each try leaves the dialog two seconds.
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        if (user.openMenu(readout, meter.pid(), 0.5, 0.3)) {
            user.typeKey('t');
        }
        return apptest::waitFor(2,
                                [&] { return (status = user.window("Kronodex\xC2\xA9 Status")); });
    })) << meter.errors();
    // If the record was "+" before, it must now be "+-", and "+-+" after Status closes.
    EXPECT_TRUE(apptest::waitFor(10, [&] { return ear.aboveRequests(readout) == made + "-"; }))
        << ear.aboveRequests(readout);
    // Comparing the list of window ids catches both a replaced readout and a second one with the
    // same title.
    EXPECT_EQ(user.windows(kTitle), std::vector<xcb_window_t>{readout});

    // OK is clicked again until the dialog is gone. The check before each click avoids clicking on
    // a window that closed since the last try.
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        if (!user.windows("Kronodex\xC2\xA9 Status").empty()) {
            user.clickControl(status, meter::resources::DialogStatus(),
                              meter::resources::statusids::kOk);
        }
        return user.windows("Kronodex\xC2\xA9 Status").empty();
    })) << meter.errors();
    EXPECT_TRUE(apptest::waitFor(10, [&] { return ear.aboveRequests(readout) == made + "-+"; }))
        << ear.aboveRequests(readout);
    EXPECT_EQ(user.windows(kTitle), std::vector<xcb_window_t>{readout});

    // A second launch with "quit" asks the running meter to end, and its status 0 shows an orderly
    // exit, not the destructor's kill.
    apptest::MeterProcess quit(dir.path(), {"quit"});
    EXPECT_EQ(meter.wait(20), 0) << meter.errors();
}

}  // namespace
