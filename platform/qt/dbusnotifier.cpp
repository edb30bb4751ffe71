/*
 * Sends an alert as an asynchronous Notify call on the session bus and hands the same two strings
 * to the fallback when that fails. notify first checks that a bus is named and the connection is
 * up; whether the call succeeded is learnt later, from the reply on the event loop. The fallback
 * can therefore run inside notify or after it has returned.
 */
#include "platform/qt/dbusnotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <cstdlib>
#include <filesystem>

namespace platform {

DBusNotifier::DBusNotifier(Fallback fallback) : fallback_(std::move(fallback)) {}

bool DBusNotifier::sessionBusNamed() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
        return true;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // With ec passed, exists returns false on an error instead of throwing, so a runtime directory
    // that cannot be searched counts as having no bus.
    std::error_code ec;
    return runtime && *runtime &&
           std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

void DBusNotifier::notify(const std::string& summary, const std::string& body) {
    // Without an address libdbus could try to start a bus of its own: never do that.
    QDBusConnection bus =
        sessionBusNamed() ? QDBusConnection::sessionBus() : QDBusConnection(QStringLiteral("none"));
    if (!bus.isConnected()) {
        fallback_(summary, body);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The argument types must match the signature of Notify: 0u is unsigned and replaces no
    // earlier notification, and -1 leaves the expiry time to the server.
    call << QStringLiteral("Kronodex") << 0u << QStringLiteral("appointment-soon")
         << QString::fromStdString(summary) << QString::fromStdString(body) << QStringList()
         << QVariantMap() << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    // The strings are captured by value because the caller's references may be gone when the reply
    // comes.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, summary, body](QDBusPendingCallWatcher* finished) {
                if (finished->isError()) {
                    fallback_(summary, body);
                }
                finished->deleteLater();
            });
}

}  // namespace platform
