/*
 * Keeps a cached list of NetworkManager's activated connections and reads the saved ones on
 * request. Each public query goes through start(), whose first run opens a private bus connection,
 * subscribes to changes and then fills active_. From then on the subscribed signals end in
 * changed(), which rebuilds the whole list with blocking calls, while activeConnections() just
 * copies it. The signals need a running event loop; without one the list stays as first read.
 * Failed calls yield empty values rather than errors.
 */
#include "platform/qt/nmconnections.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariant>
#include <QtGlobal>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kSettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kActiveInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
// A bound for a manager that hangs, not a timing of the program.
constexpr int kCallTimeoutMs = 2000;
// NM_ACTIVE_CONNECTION_STATE_ACTIVATED
constexpr unsigned kActivated = 2;

// One property through org.freedesktop.DBus.Properties.Get; invalid when the
// call failed.
QVariant GetProperty(QDBusConnection& bus, const QString& path, const QString& interface,
                     const QString& name) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, kProperties, "Get");
    call << interface << name;
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    // A timeout or a D-Bus error comes back as a message of another type, so both end here as an
    // invalid QVariant.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// Accepts an array of object paths either still in its wire form or already converted to a QList.
// An invalid value, as GetProperty returns on failure, gives an empty list.
std::vector<QDBusObjectPath> PathList(const QVariant& value) {
    std::vector<QDBusObjectPath> paths;
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            QDBusObjectPath path;
            argument >> path;
            paths.push_back(path);
        }
        argument.endArray();
    } else {
        for (const QDBusObjectPath& path : value.value<QList<QDBusObjectPath>>()) {
            paths.push_back(path);
        }
    }
    return paths;
}

}  // namespace

NmConnections::NmConnections() = default;

NmConnections::~NmConnections() {
    // Qt keeps a named connection until it is dropped by name; deleting bus_ alone would leave it
    // open. A null bus_ means start() never ran.
    if (bus_) {
        QDBusConnection::disconnectFromBus(connectionName());
    }
}

// One connection per object: a connection shared by name would be closed by the
// first of two objects to go.
QString NmConnections::connectionName() const {
    return QStringLiteral("kronodex-nm-%1").arg(reinterpret_cast<quintptr>(this), 0, 16);
}

void NmConnections::start() {
    if (started_) {
        return;
    }
    // Set before connecting, so a failed attempt is not repeated: bus_ then exists but stays
    // unconnected, and the active list stays empty.
    started_ = true;
    // The address is read at each start: the bus library keeps the first one it
    // read for the whole process.
    const QByteArray address = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    bus_ = std::make_unique<QDBusConnection>(
        address.isEmpty()
            ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, connectionName())
            : QDBusConnection::connectToBus(QString::fromUtf8(address), connectionName()));
    if (!bus_->isConnected()) {
        return;
    }
    // The manager's list of active connections, and the state of each: any
    // change of either is read again.
    bus_->connect(kService, kManagerPath, kProperties, "PropertiesChanged", this, SLOT(changed()));
    bus_->connect(kService, kManagerPath, kService, "PropertiesChanged", this, SLOT(changed()));
    // An empty path matches every object of the service, so connections activated later are
    // covered without subscribing to each.
    bus_->connect(kService, QString(), kActiveInterface, "StateChanged", this, SLOT(changed()));
    bus_->connect(kService, QString(), kProperties, "PropertiesChanged", this, SLOT(changed()));
    // The manager starting or going away.
    bus_->connect("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "NameOwnerChanged", this, SLOT(changed()));
    // Read after subscribing, so a change that falls between the two still brings a signal and
    // another read.
    readActive();
}

// Takes no arguments, which lets signals with different signatures share this one slot.
void NmConnections::changed() {
    readActive();
}

void NmConnections::readActive() {
    std::vector<std::string> active;
    const QVariant list = GetProperty(*bus_, kManagerPath, kService, "ActiveConnections");
    for (const QDBusObjectPath& path : PathList(list)) {
        const QVariant state = GetProperty(*bus_, path.path(), kActiveInterface, "State");
        // For example, state 1 is skipped and 2 kept. An unreadable state does not exclude the
        // connection by itself; if its object has gone, the empty id below does.
        if (state.isValid() && state.toUInt() != kActivated) {
            continue;
        }
        const QString id = GetProperty(*bus_, path.path(), kActiveInterface, "Id").toString();
        if (!id.isEmpty()) {
            active.push_back(id.toStdString());
        }
    }
    active_ = std::move(active);
}

bool NmConnections::available() {
    start();
    if (!bus_->isConnected()) {
        return false;
    }
    // Asks the bus daemon whether the name has an owner, so a hung NetworkManager cannot delay
    // this check.
    const auto owned = bus_->interface()->isServiceRegistered(kService);
    return owned.isValid() && owned.value();
}

std::vector<std::string> NmConnections::activeConnections() {
    start();
    return active_;
}

std::vector<std::string> NmConnections::knownConnections() {
    std::vector<std::string> names;
    if (!available()) {
        return names;
    }
    const QDBusMessage list = bus_->call(
        QDBusMessage::createMethodCall(
            kService, kSettingsPath, "org.freedesktop.NetworkManager.Settings", "ListConnections"),
        QDBus::Block, kCallTimeoutMs);
    if (list.type() != QDBusMessage::ReplyMessage || list.arguments().isEmpty()) {
        return names;
    }
    for (const QDBusObjectPath& path : PathList(list.arguments().first())) {
        const QDBusMessage settings =
            bus_->call(QDBusMessage::createMethodCall(
                           kService, path.path(),
                           "org.freedesktop.NetworkManager.Settings.Connection", "GetSettings"),
                       QDBus::Block, kCallTimeoutMs);
        // One unreadable connection is left out without losing the rest: of three paths with the
        // second failing, two names can still come back.
        if (settings.type() != QDBusMessage::ReplyMessage || settings.arguments().isEmpty()) {
            continue;
        }
        // a{sa{sv}}: the "connection" group's "id".
        const QDBusArgument argument = settings.arguments().first().value<QDBusArgument>();
        QMap<QString, QVariantMap> groups;
        argument >> groups;
        const QString id = groups.value("connection").value("id").toString();
        if (!id.isEmpty()) {
            names.push_back(id.toStdString());
        }
    }
    return names;
}

}  // namespace platform
