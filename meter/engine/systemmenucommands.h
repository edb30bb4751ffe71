#pragma once

// Commands the meter adds to its window's system menu (WM_SYSCOMMAND wParam).
// They are menu commands only, of the engine's own menu: the same numbers name
// controls of the main display, which is no conflict, since commands and
// control ids never meet.
namespace meter {

inline constexpr unsigned kCommandAbout = 501;      // "&About Kronodex© ..."
inline constexpr unsigned kCommandStayOnTop = 502;  // "&Stay On Top", checked while on top
inline constexpr unsigned kCommandStatus = 503;     // "S&tatus..."
inline constexpr unsigned kCommandHistory = 504;  // "&History…", where there is a history window

}  // namespace meter
