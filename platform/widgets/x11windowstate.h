#pragma once

class QWidget;

namespace platform {

// The window manager's state of a top-level widget's X window (EWMH), set
// without the window flags that would make Qt replace the native window. Each
// returns false where the widget is not on an X server (offscreen, Wayland).

// Shows the window on every workspace: _NET_WM_DESKTOP 0xFFFFFFFF and
// _NET_WM_STATE_STICKY, written on the window before it is first mapped (Qt keeps
// state atoms it finds there when it maps it).
bool PinToAllWorkspaces(QWidget& window);

// Asks the window manager to keep the mapped window above the others, or to
// stop (_NET_WM_STATE_ABOVE and _NET_WM_STATE_STAYS_ON_TOP, as Qt's own hint
// does). Without a window manager nothing is stacked anyway.
bool KeepAbove(QWidget& window, bool above);

// Sends what Qt has queued for the X server (a map, a cursor change) now.
void FlushToDisplay();

}  // namespace platform
