#pragma once

// The built `setup` run as a separate process on a test's own X server, and the
// keyboard of that server.

#include <sys/types.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/x11driver.h"

namespace setupapptest {

// A distribution folder: the installer program and its three libraries copied in,
// plus whatever the test writes there.
std::filesystem::path MakeDistribution(const std::filesystem::path& dir);

// SETUP.INF text from lines (each ends in CR LF).
std::string InfText(const std::vector<std::string>& lines);

class SetupProcess {
public:
    // Starts `program` with HOME = home, the display given and `args`.
    SetupProcess(const std::filesystem::path& program, const std::filesystem::path& home,
                 const std::string& display, const std::vector<std::string>& args = {});
    ~SetupProcess();
    SetupProcess(const SetupProcess&) = delete;
    SetupProcess& operator=(const SetupProcess&) = delete;

    // Waits up to `seconds`; the exit status, -1 while it runs, 128 + signal.
    int wait(double seconds);
    // The messages shown so far (standard output without the "setup: " prefixes).
    std::vector<std::string> messages();
    std::string errors();

private:
    pid_t pid_ = -1;
    int status_ = -1;
    std::filesystem::path output_;
    std::filesystem::path errorFile_;
};

// Finds the installer's windows by their X11 role (the dialog's template name,
// "messageBox" for message boxes) and types into them.
class Keyboard {
public:
    explicit Keyboard(const std::string& display);

    bool connected() const { return driver_.connected(); }
    // The viewable top-level window with that role, or 0.
    xcb_window_t find(const std::string& role);
    // Waits up to `seconds` for one.
    xcb_window_t waitFor(const std::string& role, double seconds = 20);
    // Gives `window` the focus and presses the key (an X keysym), with Alt when asked.
    void press(xcb_window_t window, unsigned keysym, bool alt = false);
    // Ctrl+A, then the text (lower-case letters, digits, ".", "/", "-" only).
    void replaceText(xcb_window_t window, const std::string& text);
    // A mouse click on control `id` of `dialog`, made from `dialogTemplate`, at a
    // point given as fractions of the control's size.
    void click(xcb_window_t dialog, const platform::DialogTemplate& dialogTemplate, int id,
               double fx, double fy) {
        driver_.clickControl(dialog, dialogTemplate, id, fx, fy);
    }
    // Where that control lies in the window's pixels.
    std::optional<testsupport::PixelRectangle> control(
        xcb_window_t dialog, const platform::DialogTemplate& dialogTemplate, int id) {
        return driver_.controlRectangle(dialog, dialogTemplate, id);
    }

private:
    testsupport::X11Driver driver_;
};

// What a window shows: its pixels (0xRRGGBB), row by row.
struct WindowPicture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};
// The window's picture as the server holds it now; empty when it cannot be had.
WindowPicture TakePicture(const std::string& display, xcb_window_t window);

namespace keys {
inline constexpr unsigned kReturn = testsupport::keysym::kReturn;
inline constexpr unsigned kEscape = testsupport::keysym::kEscape;
inline constexpr unsigned kDown = testsupport::keysym::kDown;
}  // namespace keys

// Waits up to `seconds` for `condition`, checking every 20 ms.
bool waitUntil(double seconds, const std::function<bool()>& condition);

}  // namespace setupapptest
