/*
 * Sends desktop notifications as asynchronous Notify calls over a session bus connection of the
 * object's own. The first notification opens that connection; without one the text goes to the
 * fallback at once, and an error reply sends it there later. A successful reply stores the
 * service's id, which the next call passes along as the notification to replace. The destructor
 * gives calls still pending a bounded time to finish.
 */
#include "platform/qt/dbusnotifications.h"

#include <sys/stat.h>
#include <cstdlib>
#include <string>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QVariantMap>

namespace platform {

std::string SessionBusAddress() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
        return address;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative path is ignored, and the socket test below keeps a plain file or directory called
    // "bus" from being taken for a bus.
    if (runtime && runtime[0] == '/') {
        const std::string socket = std::string(runtime) + "/bus";
        struct stat info {};
        if (::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
            return "unix:path=" + socket;
        }
    }
    return {};
}

namespace {

QString qText(std::string_view text) {
    // The length is passed because a string_view need not end in NUL.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

DBusNotifications::DBusNotifications(Sender sender)
    : sender_(std::move(sender)), replies_(std::make_unique<QObject>()) {}

DBusNotifications::~DBusNotifications() {
    QElapsedTimer waited;
    waited.start();
    // One clock covers all the calls, and each timeout runs from its sending: a call sent 300 ms
    // ago can hold this up for about 700 ms more.
    for (QDBusPendingCall& call : sent_) {
        while (!call.isFinished() && waited.elapsed() < kDeliveryWaitMs) {
            call.waitForFinished();  // bounded by the call's own timeout
        }
    }
    sent_.clear();
    if (bus_) {
        QDBusConnection::disconnectFromBus(connectionName());
    }
}

// One connection per object: a connection shared by name would be closed by the
// first of two objects to go.
QString DBusNotifications::connectionName() const {
    return QStringLiteral("kronodex-notifications-%1").arg(reinterpret_cast<quintptr>(this), 0, 16);
}

bool DBusNotifications::connect() {
    // Only one attempt is made per object. If it fails, or the connection drops later, every
    // further notification takes the fallback.
    if (!tried_) {
        tried_ = true;
        const std::string address = SessionBusAddress();
        if (!address.empty()) {
            bus_ = std::make_unique<QDBusConnection>(
                QDBusConnection::connectToBus(QString::fromStdString(address), connectionName()));
        }
    }
    return bus_ && bus_->isConnected();
}

void DBusNotifications::notify(std::string_view summary, std::string_view body, Urgency urgency) {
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
    QVariantMap hints;
    if (!sender_.desktopEntry.isEmpty()) {
        hints.insert(QStringLiteral("desktop-entry"), sender_.desktopEntry);
    }
    // The urgency is a byte (D-Bus type "y") by the notification protocol.
    hints.insert(QStringLiteral("urgency"),
                 QVariant::fromValue(static_cast<uchar>(static_cast<int>(urgency))));
    // An id of 0 asks for a new notification; the final -1 leaves the display time to the service.
    call << sender_.appName << shownId_ << sender_.appIcon << qText(summary) << qText(body)
         << QStringList() << hints << -1;
    // Answered calls are dropped, so a meter that runs for months keeps none.
    std::erase_if(sent_, [](const QDBusPendingCall& sent) { return sent.isFinished(); });
    sent_.push_back(bus_->asyncCall(call, kDeliveryWaitMs));
    auto* watcher = new QDBusPendingCallWatcher(sent_.back(), replies_.get());
    // The reply comes after notify() has returned, when the caller's views may be dangling, so the
    // handler keeps its own copies for the fallback.
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, replies_.get(),
        [this, s = std::string(summary), b = std::string(body)](QDBusPendingCallWatcher* done) {
            const QDBusPendingReply<uint> reply = *done;
            if (reply.isError()) {
                if (fallback_) {
                    fallback_(s, b);
                }
            } else {
                shownId_ = reply.value();
            }
            // Deletion is deferred because the watcher is still emitting this signal.
            done->deleteLater();
        });
}

}  // namespace platform
