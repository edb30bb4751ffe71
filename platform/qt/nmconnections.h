#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "platform/networkconnections.h"

class QDBusConnection;
class QDBusMessage;

namespace platform {

// NetworkManager's connections, on the system bus (DBUS_SYSTEM_BUS_ADDRESS, else
// the system's). The bus is first reached when asked; from then on the active
// connections are followed by NetworkManager's signals (its ActiveConnections
// property, each active connection's State), read again only when one comes,
// so asking what is active costs no call. An active connection counts once
// NetworkManager calls it activated.
class NmConnections final : public QObject, public NetworkConnections {
    Q_OBJECT

public:
    NmConnections();
    ~NmConnections() override;
    NmConnections(const NmConnections&) = delete;
    NmConnections& operator=(const NmConnections&) = delete;

    bool available() override;
    std::vector<std::string> activeConnections() override;
    // Asks NetworkManager's settings (one call per connection): for a list the
    // user looks at, not for every second.
    std::vector<std::string> knownConnections() override;

private slots:
    void changed();

private:
    void start();
    void readActive();
    QString connectionName() const;

    bool started_ = false;
    std::unique_ptr<QDBusConnection> bus_;
    std::vector<std::string> active_;
};

}  // namespace platform
