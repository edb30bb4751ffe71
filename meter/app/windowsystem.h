#pragma once

#include <functional>
#include <string>

namespace meter {

// What the environment says about the desktop the meter's windows go to.
struct DesktopDisplays {
    std::string qpaPlatform;      // QT_QPA_PLATFORM
    bool platformOption = false;  // -platform on the command line
    std::string display;          // DISPLAY
    std::string waylandDisplay;   // WAYLAND_DISPLAY
    std::string sessionType;      // XDG_SESSION_TYPE

    static DesktopDisplays FromEnvironment(bool platformOption);
};

// The Qt platform for the meter's windows, "" to leave Qt's own choice. A
// platform the user chose (QT_QPA_PLATFORM, -platform) is kept. On a Wayland
// session the windows go to its X display (Xwayland) where one answers, since
// only there the readout keeps its corner, stays on top and shows on every
// workspace, and dialers' window titles are seen; without X they are native
// Wayland windows. `xAnswers` tells whether an X server answers on a display.
std::string PlatformForWindows(const DesktopDisplays& displays,
                               const std::function<bool(const std::string&)>& xAnswers);

// What the meter says once when its windows are native Wayland windows: what
// Wayland takes away and what still works. `windowTrigger` is whether a trigger
// names a dialer's window title (which only X shows).
struct WaylandNotice {
    std::string summary;
    std::string body;
};
WaylandNotice WaylandOnlyNotice(bool windowTrigger);

}  // namespace meter
