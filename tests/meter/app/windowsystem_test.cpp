// Which platform the meter's windows take on which desktop, and what it says
// when Wayland leaves it without X.
#include <gtest/gtest.h>

#include <string>

#include "meter/app/windowsystem.h"

namespace {

using meter::DesktopDisplays;

TEST(WindowSystem, AWaylandDesktopsXDisplayIsUsedUnlessTheUserChose) {
    struct Case {
        const char* what;
        DesktopDisplays displays;
        bool xAnswers;
        const char* platform;
    };
    // Each row's displays hold, in order, the QT_QPA_PLATFORM value, whether -platform was given,
    // the X display, the Wayland display and the session type. An empty expected platform means
    // the choice is left alone: outside Wayland, or where the user already chose.
    const Case cases[] = {
        {"X session", {"", false, ":0", "", "x11"}, true, ""},
        {"Wayland with Xwayland", {"", false, ":0", "wayland-0", "wayland"}, true, "xcb"},
        {"Wayland, session type unset", {"", false, ":0", "wayland-0", ""}, true, "xcb"},
        {"Wayland named by the session type only", {"", false, ":1", "", "wayland"}, true, "xcb"},
        {"Wayland whose X does not answer",
         {"", false, ":0", "wayland-0", "wayland"},
         false,
         "wayland"},
        {"Wayland without X", {"", false, "", "wayland-0", "wayland"}, true, "wayland"},
        {"QT_QPA_PLATFORM chosen", {"wayland", false, ":0", "wayland-0", "wayland"}, true, ""},
        {"-platform chosen", {"", true, ":0", "wayland-0", "wayland"}, true, ""},
        {"no display at all", {"", false, "", "", ""}, true, ""},
    };
    for (const Case& c : cases) {
        std::string asked;
        // Stands in for trying the X display: it notes which one was asked about and gives the
        // row's answer. The row without X answers true as well, so only its empty display name can
        // lead to wayland.
        const std::string chosen = meter::PlatformForWindows(c.displays, [&](const std::string& d) {
            asked = d;
            return c.xAnswers;
        });
        EXPECT_EQ(chosen, c.platform) << c.what;
        // The other rows promise nothing about whether a display is tried. The row with :1 shows
        // that the name is passed on, not fixed at :0.
        if (chosen == "xcb") {
            EXPECT_EQ(asked, c.displays.display) << c.what << ": the display that answered";
        }
    }
}

TEST(WindowSystem, TheWaylandNoticeNamesTheTriggerWindowOnlyWhenOneIsSet) {
    for (const bool windowTrigger : {false, true}) {
        const auto notice = meter::WaylandOnlyNotice(windowTrigger);
        for (const char* said :
             {"place", "stay on top", "interface", "carrier", "tray", "status line"}) {
            EXPECT_NE(notice.body.find(said), std::string::npos) << said;
        }
        // The words must be missing without a window trigger and present with one.
        EXPECT_EQ(notice.body.find("trigger window") != std::string::npos, windowTrigger)
            << notice.body;
    }
}

}  // namespace
