#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/systemmenu.h"

namespace platform {

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// What the program paints on: the readout (the minimised window's face).
class PaintCanvas {
public:
    virtual ~PaintCanvas() = default;
    virtual void setBackgroundColor(Rgb color) = 0;
    virtual void setTextColor(Rgb color) = 0;
    // Draws text with its top-left corner at (x, y) in pixels, in the default font.
    virtual void textOut(int x, int y, std::string_view text) = 0;
};

// What the program's window asks of its owner. The window calls these; the
// owner (the engine's adapter) turns them into its window procedure's messages.
class WindowEvents {
public:
    virtual ~WindowEvents() = default;
    // Draws the readout's face on `canvas`.
    virtual void paint(PaintCanvas& canvas) = 0;
    // The user asks to open the window (a double click, the tray icon).
    virtual void requestOpen() = 0;
    // The system menu is about to open: the owner may change it first.
    virtual void initMenu() = 0;
    // The user chose a command of the system menu.
    virtual void systemCommand(unsigned command) = 0;
};

// The program's one top-level window. It lives minimised: a small readout
// (painted by its events' paint) with the title under it, and a tray icon whose
// tooltip is the title where the desktop has a tray. Opening it calls
// requestOpen; its menu is the system menu, which calls initMenu before it opens
// and systemCommand with the chosen command.
class AppWindow {
public:
    virtual ~AppWindow() = default;
    // Where the window's events go (none: they are dropped).
    virtual void setEvents(WindowEvents* events) = 0;
    virtual void setTitle(std::string_view title) = 0;
    virtual std::string title() const = 0;
    virtual void setTopmost(bool topmost) = 0;
    virtual bool isTopmost() const = 0;
    // Asks for a repaint: paint follows once the current message is done.
    virtual void invalidate() = 0;
    // A disabled window ignores the user (while a modal dialog runs).
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    virtual SystemMenu& systemMenu() = 0;
    // Shows the window minimised without activating it.
    virtual void showMinimizedNoActivate() = 0;
    // Lets the user move the window (the system menu's Move).
    virtual void beginMove() = 0;
};

}  // namespace platform
