#pragma once

class QWidget;

namespace platform {

// Lets the keys that close a window on the desktop, Escape and Ctrl+W, close
// `window` (a window of its own that shows something: help, a history).
void CloseOnEscapeOrCtrlW(QWidget& window);

}  // namespace platform
