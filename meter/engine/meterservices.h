#pragma once

#include <string>

namespace platform {
class Clock;
class TimerHost;
class AppWindow;
class MessageBoxes;
class DialogHost;
class SerialPorts;
class TopLevelWindows;
class HostLookup;
class HelpWindow;
class SystemInfo;
class VersionReader;
class Notifications;
class NetworkInterfaces;
class NetworkConnections;
}  // namespace platform

namespace meter {

// The platform services the engine works through: real ones in the program,
// simulated ones in tests.
struct MeterServices {
    platform::Clock& clock;
    platform::TimerHost& timers;
    platform::AppWindow& window;
    platform::MessageBoxes& boxes;
    platform::DialogHost& dialogs;
    platform::SerialPorts& serial;
    platform::TopLevelWindows& topWindows;
    platform::HostLookup& hosts;
    // What Special/hwnd records while the meter runs: its process id (`kronodex
    // quit` finds the meter through the instance lock, not through this key).
    long processId = 0;
    // Counters in the window title instead of the painted readout (a task-bar
    // presentation). The readout window paints them, so the program leaves it off.
    bool titleDisplay = false;
    // The help window, what the About box tells of the system and the reader of
    // the program's version information; null where a program or test has none
    // (Help then does nothing, and the About box keeps its template's texts).
    platform::HelpWindow* help = nullptr;
    platform::SystemInfo* systemInfo = nullptr;
    platform::VersionReader* versions = nullptr;
    // Desktop notifications, for what the end of the session must say without a
    // box; none: standard error alone.
    platform::Notifications* notifications = nullptr;
    // The network interfaces a trigger "<interface NAME>" watches; null: none is
    // ever up.
    platform::NetworkInterfaces* interfaces = nullptr;
    // The connections a trigger "<connection NAME>" watches (NetworkManager's);
    // null: none is ever active.
    platform::NetworkConnections* connections = nullptr;
    // Desktop alerts (low balance, debit, free time ending), through a face that
    // falls back to what the desktop has; null: none are shown.
    platform::Notifications* alerts = nullptr;
    // The session log, decided once when the program starts (the user's state
    // folder): the writer, the recovery, the log viewer and the messages all use it.
    std::string sessionLog{};
};

}  // namespace meter
