/*
 * Reads the desktop's environment, picks the Qt platform from it and words the notice for a
 * desktop without X. The choice depends only on the values passed in and on the xAnswers probe, so
 * it can be tried without a real display.
 */
#include "meter/app/windowsystem.h"

#include <cstdlib>

namespace meter {

namespace {

// An unset variable and one set to nothing both come back as "", and the code below treats them
// alike.
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

DesktopDisplays DesktopDisplays::FromEnvironment(bool platformOption) {
    DesktopDisplays d;
    d.qpaPlatform = Variable("QT_QPA_PLATFORM");
    d.platformOption = platformOption;
    d.display = Variable("DISPLAY");
    d.waylandDisplay = Variable("WAYLAND_DISPLAY");
    d.sessionType = Variable("XDG_SESSION_TYPE");
    return d;
}

std::string PlatformForWindows(const DesktopDisplays& d,
                               const std::function<bool(const std::string&)>& xAnswers) {
    if (d.platformOption || !d.qpaPlatform.empty()) {
        return "";
    }
    const bool wayland = !d.waylandDisplay.empty() || d.sessionType == "wayland";
    if (!wayland) {
        return "";  // an X session, or none: Qt's own choice is the right one
    }
    // A set DISPLAY does not prove that a server runs there, so it is probed. The probe is made
    // only on a Wayland session with DISPLAY set.
    if (!d.display.empty() && xAnswers(d.display)) {
        return "xcb";
    }
    // A session known as Wayland only by XDG_SESSION_TYPE names no display to use, so that case is
    // left to Qt.
    return d.waylandDisplay.empty() ? "" : "wayland";
}

WaylandNotice WaylandOnlyNotice(bool windowTrigger) {
    WaylandNotice notice;
    notice.summary = "Kronodex\u00A9: no X on this Wayland desktop";
    notice.body =
        "Wayland lets the readout choose neither its place nor to stay on top: the desktop "
        "puts it where it likes, and other windows may cover it.";
    if (windowTrigger) {
        notice.body +=
            " Your trigger window cannot be seen: the titles of dialers' windows are "
            "read only through X (Xwayland).";
    }
    notice.body +=
        " Still working: the network interface trigger, the carrier line, the tray icon and "
        "the status line for bars (kronodex status).";
    return notice;
}

}  // namespace meter
