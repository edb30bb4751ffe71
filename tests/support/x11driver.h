#pragma once

// A test's hands on a private X server: finds top-level windows by title,
// clicks and types through XTEST, and opens a stand-in window in another
// process, as a user (or another program) would.

#include <sys/types.h>
#include <xcb/xcb.h>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "tests/support/dialogpixels.h"

namespace testsupport {

namespace keysym {
inline constexpr xcb_keysym_t kAlt = 0xffe9;      // Alt_L
inline constexpr xcb_keysym_t kControl = 0xffe3;  // Control_L
inline constexpr xcb_keysym_t kTab = 0xff09;
inline constexpr xcb_keysym_t kReturn = 0xff0d;
inline constexpr xcb_keysym_t kEscape = 0xff1b;
inline constexpr xcb_keysym_t kDown = 0xff54;
}  // namespace keysym

class X11Driver {
public:
    explicit X11Driver(const std::string& display);
    ~X11Driver();
    X11Driver(const X11Driver&) = delete;
    X11Driver& operator=(const X11Driver&) = delete;

    bool connected() const { return !xcb_connection_has_error(c_); }

    // The mapped top-level windows, bottom of the stack first, titled `title`
    // (any title when empty) and owned by process `pid` (any when 0).
    std::vector<xcb_window_t> windows(const std::string& title, pid_t pid = 0);
    // The lowest of the mapped top-level windows titled `title`, or 0.
    xcb_window_t window(const std::string& title);
    // The topmost mapped top-level window whose WM_WINDOW_ROLE is `role`, or 0.
    xcb_window_t windowWithRole(const std::string& role);
    // The UTF-8 title (_NET_WM_NAME), else WM_NAME.
    std::string title(xcb_window_t w);
    // The raw bytes of the property `name`, empty when it is not set.
    std::string property(xcb_window_t w, const char* name);

    // Moves the pointer to a point given as fractions of the window's size and
    // clicks `button` `times` times there (twice for a double click).
    void click(xcb_window_t w, double fx = 0.5, double fy = 0.5, int times = 1,
               std::uint8_t button = 1);
    // Clicks `button` on `w`, a window of process `pid`, at a point given as
    // fractions of its size, and waits up to two seconds for a top-level window
    // of that process that was not there before: the menu the click opens, which
    // then has the keyboard. Whether one came.
    bool openMenu(xcb_window_t w, pid_t pid, double fx = 0.5, double fy = 0.5,
                  std::uint8_t button = 3);
    // Where control `id` of `dialog`, a window made from `dialogTemplate`, lies in
    // the window's pixels; none (and a test failure) when the template has no
    // such control or the window is not of the template's size.
    std::optional<PixelRectangle> controlRectangle(xcb_window_t dialog,
                                                   const platform::DialogTemplate& dialogTemplate,
                                                   int id);
    // A click at a point of that control given as fractions of its size (its
    // middle by default); false when it has none.
    bool clickControl(xcb_window_t dialog, const platform::DialogTemplate& dialogTemplate, int id,
                      double fx = 0.5, double fy = 0.5);

    // Gives `w` the keyboard.
    void focus(xcb_window_t w);
    // Presses and releases one key (a keysym) wherever the keyboard is.
    void typeKey(xcb_keysym_t sym);
    // Gives `w` the keyboard and presses the keys, the first held while the
    // others are pressed when `chord` is set.
    void keys(xcb_window_t w, const std::vector<xcb_keysym_t>& syms, bool chord = false);
    // One key, or Alt and a letter, with the keyboard given to `w`.
    void press(xcb_window_t w, xcb_keysym_t sym) { keys(w, {sym}); }
    void pressAlt(xcb_window_t w, xcb_keysym_t letter) { keys(w, {keysym::kAlt, letter}, true); }
    // Opens a top-level window titled `title` (WM_NAME) on this connection; it
    // stays until the driver goes.
    xcb_window_t openWindow(const std::string& title);
    // The window that has the keyboard.
    xcb_window_t focusedWindow();
    // Waits up to 20 s for `w` to have the keyboard, which a dialog takes once
    // it is shown: until then keys and clicks may be lost. Whether it came.
    bool waitForKeyboard(xcb_window_t w);
    // Calls `press` until a window titled `title` is mapped, at most every two
    // seconds (a second key given to the window that opens it would take the
    // keyboard from the new one), and waits for that window to have the
    // keyboard. The window, or 0 when it does not come within 20 s.
    xcb_window_t openBy(const std::string& title, const std::function<void()>& press);
    // The keycode that carries `sym` in any column of the map, or 0.
    xcb_keycode_t keycode(xcb_keysym_t sym);

private:
    xcb_window_t root();
    // Moves the pointer to (x, y) of `w` and clicks there.
    void clickAt(xcb_window_t w, int x, int y, int times, std::uint8_t button);
    xcb_atom_t atom(const char* name);
    std::string property(xcb_window_t w, xcb_atom_t name);
    long propertyNumber(xcb_window_t w, const char* name);
    std::vector<xcb_window_t> mappedTopLevels();
    void fake(std::uint8_t type, std::uint8_t detail);

    xcb_connection_t* c_;
};

// A process that shows one top-level window titled `title` (WM_NAME) until it
// is killed.
pid_t OpenWindowInAnotherProcess(const std::string& display, const std::string& title);

}  // namespace testsupport
