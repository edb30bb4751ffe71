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

// What WM_PAINT draws on: the program's readout (the minimised window's face).
// WM_PAINT carries a pointer to it in lParam.
class PaintCanvas {
public:
    virtual ~PaintCanvas() = default;
    virtual void setBackgroundColor(Rgb color) = 0;
    virtual void setTextColor(Rgb color) = 0;
    // Draws text with its top-left corner at (x, y) in pixels, in the default font.
    virtual void textOut(int x, int y, std::string_view text) = 0;
};

// The program's one top-level window. It lives minimised: a small readout
// (painted through WM_PAINT) with the title under it, and a tray icon whose
// tooltip is the title where the desktop has a tray. Opening it sends
// WM_QUERYOPEN; its menu is the system menu and sends WM_SYSCOMMAND.
class AppWindow {
public:
    virtual ~AppWindow() = default;
    virtual void setTitle(std::string_view title) = 0;
    virtual std::string title() const = 0;
    virtual void setTopmost(bool topmost) = 0;
    virtual bool isTopmost() const = 0;
    // Asks for a repaint: WM_PAINT follows once the current message is done.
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
