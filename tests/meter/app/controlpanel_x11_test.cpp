// The built program's control panel on a private X server, driven as a user
// would with XTEST: a double click on the readout opens "Internet Tickwise©",
// "S&etup" opens "Parameter Setup", a start-day arrow and OK ask whether to
// save, Yes writes iDayOfMonth, and "M&inimize" closes the panel.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "meter/engine/monthtable.h"
#include "meter/resources/dialogmain.h"
#include "meter/resources/dialogmainids.h"
#include "meter/resources/dialogparam.h"
#include "meter/resources/dialogparamids.h"
#include "platform/profile.h"
#include "tests/meter/app/meterprocess.h"
#include "tests/support/tempdir.h"
#include "tests/support/x11driver.h"
#include "tests/support/xvfb.h"

namespace {

namespace mainids = meter::resources::dialogmain;
namespace paramids = meter::resources::dialogparam;
using meter::resources::DialogMain;
using meter::resources::DialogParam;

constexpr const char* kTitle = "Internet Tickwise\xC2\xA9";

struct Panel {
    xcb_window_t readout = 0;
    xcb_window_t display = 0;  // 0 when it did not open
};

// Waits for the readout and double-clicks it until the main display, a second
// window of the same title, is there.
Panel OpenMainDisplay(testsupport::X11Driver& user) {
    Panel panel;
    if (!apptest::waitFor(30, [&] {
            panel.readout = user.window(kTitle);
            return panel.readout != 0;
        })) {
        return panel;
    }
    apptest::waitFor(20, [&] {
        user.click(panel.readout, 0.5, 0.3, 2);
        for (const xcb_window_t w : user.windows(kTitle)) {
            panel.display = w != panel.readout ? w : panel.display;
        }
        return panel.display != 0;
    });
    return panel;
}

TEST(ControlPanelOnX11, SetupChangesTheStartDayAndTheDisplayMinimizes) {
    if (!testsupport::Xvfb::installed()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    testsupport::TempDir dir;
    testsupport::IsolatedHome home(dir.path());
    testsupport::writeFile(home.configDir() / "Kronodex.ini",
                           apptest::SettingsText(dir.path(), "CarrierDetect=1\nSeekAddress=0\n"));
    const auto key = [](const char* name) {
        return platform::GetPrivateProfileString("Service", name, "?", 32, "Kronodex.ini");
    };
    const int day = std::stoi(key("iDayOfMonth"));
    meter::MonthTable months;
    months.SetYear(std::stoi(key("iYear")));
    const int daysInMonth = months[std::stoi(key("iMonthIndex"))].days;
    const std::string expectedDay = std::to_string(day + 1 > daysInMonth ? 1 : day + 1);

    testsupport::Xvfb server("1024x768x24");  // room for the dialogs
    ASSERT_TRUE(server.running());
    apptest::MeterProcess meter(dir.path(), {},
                                {{"DISPLAY", server.displayName()}, {"QT_QPA_PLATFORM", "xcb"}});
    testsupport::X11Driver user(server.displayName());
    ASSERT_TRUE(user.connected());

    const auto [readout, display] = OpenMainDisplay(user);
    ASSERT_NE(display, 0u) << meter.errors();

    xcb_window_t setup = 0;
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        if (user.windows("Parameter Setup").empty()) {
            user.clickControl(display, DialogMain(), mainids::kSetup);
        }
        setup = user.window("Parameter Setup");
        return setup != 0;
    })) << meter.errors();

    // A window just mapped may not take the pointer yet, and an arrow pressed
    // twice would move the day twice: the dialog takes the keyboard once it is
    // shown, and the pointer then too.
    ASSERT_TRUE(user.waitForKeyboard(setup)) << meter.errors();
    user.clickControl(setup, DialogParam(), paramids::kDayArrows, 0.75);  // the right arrow
    user.clickControl(setup, DialogParam(), paramids::kOk);
    xcb_window_t question = 0;
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        question = user.window("Warning!");
        return question != 0;
    })) << meter.errors();

    EXPECT_TRUE(apptest::waitFor(20,
                                 [&] {
                                     if (!user.windows("Warning!").empty()) {
                                         user.pressAlt(question, 'y');  // "&Yes"
                                     }
                                     return key("iDayOfMonth") == expectedDay &&
                                            user.windows("Parameter Setup").empty();
                                 }))
        << meter.errors() << " day " << key("iDayOfMonth");

    EXPECT_TRUE(apptest::waitFor(20, [&] {
        if (user.windows(kTitle).size() > 1) {
            user.clickControl(display, DialogMain(), mainids::kMinimize);
        }
        return user.windows(kTitle) == std::vector<xcb_window_t>{readout};
    })) << meter.errors();

    apptest::MeterProcess quit(dir.path(), {"quit"});
    EXPECT_EQ(meter.wait(20), 0) << meter.errors();
}

// Presses `press` until no window is titled `title`, at most every two seconds:
// a key given to a window that is closing would take the keyboard from the one
// that should get it back.
template <typename Press>
bool CloseWindow(testsupport::X11Driver& user, const std::string& title, Press press) {
    auto last = std::chrono::steady_clock::now() - std::chrono::seconds(10);
    return apptest::waitFor(20, [&] {
        if (user.windows(title).empty()) {
            return true;
        }
        if (std::chrono::steady_clock::now() - last > std::chrono::seconds(2)) {
            last = std::chrono::steady_clock::now();
            press();
        }
        return false;
    });
}

// Without a window manager nobody hands the keyboard back when a dialog
// closes: the dialog that opened it must take it again, or its mnemonics are dead.
TEST(ControlPanelOnX11, TheKeyboardComesBackWhenADialogOrABoxCloses) {
    if (!testsupport::Xvfb::installed()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    testsupport::TempDir dir;
    testsupport::IsolatedHome home(dir.path());
    testsupport::writeFile(home.configDir() / "Kronodex.ini",
                           apptest::SettingsText(dir.path(), "CarrierDetect=1\nSeekAddress=0\n"));
    testsupport::Xvfb server("1024x768x24");
    ASSERT_TRUE(server.running());
    apptest::MeterProcess meter(dir.path(), {},
                                {{"DISPLAY", server.displayName()}, {"QT_QPA_PLATFORM", "xcb"}});
    testsupport::X11Driver user(server.displayName());
    ASSERT_TRUE(user.connected());

    const auto [readout, display] = OpenMainDisplay(user);
    ASSERT_NE(display, 0u) << meter.errors();

    const xcb_window_t status =
        user.openBy("Kronodex\xC2\xA9 Status", [&] { user.pressAlt(display, 't'); });
    ASSERT_NE(status, 0u) << meter.errors();
    // Its help, closed with "C&lose", hands the keyboard back to it.
    const xcb_window_t help =
        user.openBy("Kronodex\xC2\xA9 Help", [&] { user.pressAlt(status, 'h'); });
    ASSERT_NE(help, 0u) << meter.errors();
    ASSERT_TRUE(CloseWindow(user, "Kronodex\xC2\xA9 Help", [&] { user.pressAlt(help, 'l'); }))
        << meter.errors();
    EXPECT_TRUE(apptest::waitFor(5, [&] { return user.focusedWindow() == status; }))
        << "the keyboard is at window " << user.focusedWindow() << ", Status is " << status;
    ASSERT_TRUE(CloseWindow(user, "Kronodex\xC2\xA9 Status", [&] { user.pressAlt(status, 'o'); }))
        << meter.errors();
    EXPECT_TRUE(apptest::waitFor(5, [&] { return user.focusedWindow() == display; }))
        << "the keyboard is at window " << user.focusedWindow() << ", the panel is " << display;

    // The same when the log viewer's question box is cancelled.
    const xcb_window_t viewer =
        user.openBy("Internet Daily Log", [&] { user.pressAlt(display, 'r'); });
    ASSERT_NE(viewer, 0u) << meter.errors();
    user.press(viewer, 'x');  // a change, so leaving asks whether to save it
    const xcb_window_t question = user.openBy("Warning", [&] { user.pressAlt(viewer, 'o'); });
    ASSERT_NE(question, 0u) << meter.errors();
    // Escape: Cancel, back to the text.
    ASSERT_TRUE(CloseWindow(user, "Warning", [&] {
        user.press(question, testsupport::keysym::kEscape);
    })) << meter.errors();
    EXPECT_TRUE(apptest::waitFor(5, [&] { return user.focusedWindow() == viewer; }))
        << "the keyboard is at window " << user.focusedWindow() << ", the viewer is " << viewer;

    apptest::MeterProcess quit(dir.path(), {"quit"});
    EXPECT_EQ(meter.wait(20), 0) << meter.errors();
}

}  // namespace
