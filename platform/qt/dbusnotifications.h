#pragma once

#include <QDBusPendingCall>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/notifications.h"

class QDBusConnection;

namespace platform {

// Notifications through org.freedesktop.Notifications on the session bus. The
// call does not wait for the reply; the bus is reached only when there is one
// to reach (DBUS_SESSION_BUS_ADDRESS, or $XDG_RUNTIME_DIR/bus), so no bus is
// ever started for it.
class DBusNotifications final : public Notifications {
public:
    DBusNotifications();
    // Waits a moment (at most kDeliveryWaitMs) for what was sent to arrive,
    // since the program usually ends right after its last notification.
    ~DBusNotifications() override;
    DBusNotifications(const DBusNotifications&) = delete;
    DBusNotifications& operator=(const DBusNotifications&) = delete;

    void notify(std::string_view summary, std::string_view body) override;

    // What to do with a notification that no service took (no bus, or the call came
    // back with an error): by default nothing.
    using Fallback = std::function<void(std::string_view summary, std::string_view body)>;
    void setFallback(Fallback fallback) { fallback_ = std::move(fallback); }

    static constexpr int kDeliveryWaitMs = 1000;

private:
    bool connect();

    bool tried_ = false;
    std::unique_ptr<QDBusConnection> bus_;
    std::vector<QDBusPendingCall> sent_;  // not yet answered
    Fallback fallback_;
};

}  // namespace platform
