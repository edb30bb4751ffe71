#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "platform/notifier.h"

namespace platform {

// Alerts through the freedesktop notification service (org.freedesktop.Notifications
// on the session bus), sent without waiting for the answer. When there is no
// session bus, or the call comes back with an error (no service runs), the alert
// goes to `fallback` instead (the program shows it as the tray icon's message).
class DBusNotifier final : public QObject, public Notifier {
    Q_OBJECT

public:
    using Fallback = std::function<void(const std::string& summary, const std::string& body)>;
    explicit DBusNotifier(Fallback fallback);

    void notify(const std::string& summary, const std::string& body) override;

    // Whether a session bus can be reached without starting one: its address is
    // in DBUS_SESSION_BUS_ADDRESS, or $XDG_RUNTIME_DIR/bus exists.
    static bool sessionBusNamed();

private:
    Fallback fallback_;
};

}  // namespace platform
