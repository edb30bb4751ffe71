#include "platform/qt/dbusnotifications.h"

#include <sys/stat.h>
#include <cstdlib>
#include <string>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QVariantMap>

namespace platform {

namespace {

constexpr const char* kConnectionName = "kronodex-notifications";

// The session bus's address, without starting one: the variable the session
// sets, or the per-user bus socket of the runtime directory.
std::string SessionBusAddress() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
        return address;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        const std::string socket = std::string(runtime) + "/bus";
        struct stat info {};
        if (::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
            return "unix:path=" + socket;
        }
    }
    return {};
}

QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

DBusNotifications::DBusNotifications() = default;

DBusNotifications::~DBusNotifications() {
    QElapsedTimer waited;
    waited.start();
    for (QDBusPendingCall& call : sent_) {
        while (!call.isFinished() && waited.elapsed() < kDeliveryWaitMs) {
            call.waitForFinished();  // bounded by the call's own timeout
        }
    }
    sent_.clear();
    if (bus_) {
        QDBusConnection::disconnectFromBus(kConnectionName);
    }
}

bool DBusNotifications::connect() {
    if (!tried_) {
        tried_ = true;
        const std::string address = SessionBusAddress();
        if (!address.empty()) {
            bus_ = std::make_unique<QDBusConnection>(
                QDBusConnection::connectToBus(QString::fromStdString(address), kConnectionName));
        }
    }
    return bus_ && bus_->isConnected();
}

void DBusNotifications::notify(std::string_view summary, std::string_view body) {
    if (!connect()) {
        if (fallback_) {
            fallback_(summary, body);
        }
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    call << QStringLiteral("Kronodex") << 0u << QString() << qText(summary) << qText(body)
         << QStringList() << QVariantMap() << -1;
    // Answered calls are dropped, so a meter that runs for months keeps none.
    std::erase_if(sent_, [](const QDBusPendingCall& sent) { return sent.isFinished(); });
    sent_.push_back(bus_->asyncCall(call, kDeliveryWaitMs));
    if (fallback_) {
        auto* watcher = new QDBusPendingCallWatcher(sent_.back());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                         [fallback = fallback_, s = std::string(summary),
                          b = std::string(body)](QDBusPendingCallWatcher* done) {
                             if (done->isError()) {
                                 fallback(s, b);
                             }
                             done->deleteLater();
                         });
    }
}

}  // namespace platform
