#pragma once

#include <QDBusPendingCall>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/notifications.h"

class QDBusConnection;
class QObject;

namespace platform {

// The session bus's address, without starting one: DBUS_SESSION_BUS_ADDRESS, or
// the per-user bus socket $XDG_RUNTIME_DIR/bus when it is there; "" otherwise.
std::string SessionBusAddress();

// Notifications through org.freedesktop.Notifications on the session bus. The
// call does not wait for the reply; the bus is reached only when there is one
// to reach (DBUS_SESSION_BUS_ADDRESS, or $XDG_RUNTIME_DIR/bus), so no bus is
// ever started for it. Each notification replaces the one this object showed
// before (the id the service answered with), so they never stack up.
class DBusNotifications final : public Notifications {
public:
    // Who sends: the application's name, its icon (a name of the icon theme) and
    // its desktop entry (the .desktop file's name without the suffix), which the
    // service may use to group the notifications and look up their settings.
    struct Sender {
        QString appName;
        QString appIcon;
        QString desktopEntry;
    };

    explicit DBusNotifications(Sender sender = {});
    // Waits a moment (at most kDeliveryWaitMs) for what was sent to arrive,
    // since the program usually ends right after its last notification.
    ~DBusNotifications() override;
    DBusNotifications(const DBusNotifications&) = delete;
    DBusNotifications& operator=(const DBusNotifications&) = delete;

    void notify(std::string_view summary, std::string_view body, Urgency urgency) override;

    // What to do with a notification that no service took (no bus, or the call came
    // back with an error): by default nothing.
    using Fallback = std::function<void(std::string_view summary, std::string_view body)>;
    void setFallback(Fallback fallback) { fallback_ = std::move(fallback); }

    // The id the service gave the notification shown last; 0 until it answered.
    unsigned shownId() const { return shownId_; }

    static constexpr int kDeliveryWaitMs = 1000;

private:
    bool connect();
    QString connectionName() const;

    Sender sender_;
    bool tried_ = false;
    std::unique_ptr<QDBusConnection> bus_;
    std::vector<QDBusPendingCall> sent_;  // not yet answered
    // The id of the last notification the service showed, which the next replaces.
    unsigned shownId_ = 0;
    // Owns the reply watchers, so that none outlives this object.
    std::unique_ptr<QObject> replies_;
    Fallback fallback_;
};

}  // namespace platform
