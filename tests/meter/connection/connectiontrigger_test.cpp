// A session runs while NetworkManager reports the named connection active: the
// NetworkManager face on a private bus given as the system bus, where Debian's
// python3-dbusmock plays NetworkManager, and the meter on virtual time.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStringList>
#include <cstdlib>
#include <filesystem>

#include "platform/qt/nmconnections.h"
#include "tests/meter/engine/meterfixture.h"
#include "tests/support/sessionbus.h"
#include "tests/support/waitfor.h"

namespace {

constexpr const char* kPython = "/usr/bin/python3";  // Debian's, where python3-dbusmock is

// Looks for the Debian package's folder without starting Python, so a dbusmock installed elsewhere
// counts as missing.
bool DbusmockInstalled() {
    return std::filesystem::exists("/usr/lib/python3/dist-packages/dbusmock");
}

// Waits, running the event loop, until `condition` holds.
template <typename Condition>
bool spinUntil(Condition condition) {
    // Qt hands queued D-Bus signals to their receivers while events are processed, so a round of
    // the event loop comes before each look at the condition.
    return testsupport::waitFor(20, [&] {
        QCoreApplication::processEvents();
        return condition();
    });
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Two clocks are in play: D-Bus traffic takes real time, awaited with spinUntil, while the tests
// move the meter's time by advancing the scheduler. startNetworkManager has to come before
// addConnection and activate, which need the device it makes.
class ConnectionTriggerTest : public metertest::MeterTest {
protected:
    void SetUp() override {
        if (!testsupport::SessionBus::installed() || !DbusmockInstalled()) {
            GTEST_SKIP() << "dbus-daemon or python3-dbusmock is not installed";
        }
        ASSERT_TRUE(bus.running());
        // Copied at once, because the setenv below may invalidate the pointer that getenv
        // returned.
        if (const char* before = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) {
            systemBusBefore = before;
        }
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().c_str(), 1);
        systemBusGiven = true;
        control = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QString::fromStdString(bus.address()), QStringLiteral("kronodex-test-control")));
        ASSERT_TRUE(control->isConnected());
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after SetUp has skipped or failed, so the variable and the
        // connection are touched only if SetUp got that far.
        if (systemBusGiven) {
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", systemBusBefore.c_str(), 1);
        }
        if (control) {
            // Qt keeps a connection under its name, and connectToBus with a known name returns the
            // old one; without this the next test in the process would be given the connection to
            // the previous test's bus.
            QDBusConnection::disconnectFromBus(QStringLiteral("kronodex-test-control"));
        }
    }

    // Starts the stand-in and waits until it answers as NetworkManager does.
    void startNetworkManager() {
        manager = testsupport::Child(kPython,
                                     {"-m", "dbusmock", "--system", "--template", "networkmanager"},
                                     {{"DBUS_SYSTEM_BUS_ADDRESS", bus.address()}});
        ASSERT_TRUE(manager.running());
        // A running process may not own its bus name yet. Until it does, reading Version brings an
        // error and the loop asks again.
        ASSERT_TRUE(spinUntil([&] {
            QDBusMessage get = QDBusMessage::createMethodCall(
                "org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager",
                "org.freedesktop.DBus.Properties", "Get");
            get << QString("org.freedesktop.NetworkManager") << QString("Version");
            return control->call(get).type() == QDBusMessage::ReplyMessage;
        }));
        device = mock("AddWiFiDevice", {"mock_WiFi", "wlan0", 30});
    }
    // A connection the manager knows, of an access point of that name.
    QString addConnection(const QString& ssid, const QString& object) {
        // Qt marshals each argument by its C++ type: 2u goes out as a D-Bus uint32 and the uchar
        // 82 as a byte, where a plain 82 would be an int32. The object name is given apart from
        // the ssid because a D-Bus path cannot hold the space or hyphen of "Hotel Wi-Fi".
        const QString ap =
            mock("AddAccessPoint", {device, "AP_" + object, ssid, "11:22:33:44:55:66", 2u, 2425u,
                                    5400u, QVariant::fromValue<uchar>(82), 0u});
        return mock("AddWiFiConnection", {device, object, ssid, "wpa-psk"});
    }
    // Takes the path that addConnection returned and gives back that of the new active connection,
    // which is the one deactivate needs.
    QString activate(const QString& connection, const QString& object) {
        return mock("AddActiveConnection",
                    {QStringList{device}, connection, QString("/"), object, 2u});
    }
    void deactivate(const QString& active) { mock("RemoveActiveConnection", {device, active}); }

    QString mock(const QString& method, const QVariantList& args) {
        // The stand-in's own calls, on its main object.
        QDBusMessage call =
            QDBusMessage::createMethodCall("org.freedesktop.NetworkManager", "/org/freedesktop",
                                           "org.freedesktop.DBus.Mock", method);
        call.setArguments(args);
        const QDBusMessage reply = control->call(call);
        // An ASSERT cannot be used in a function that returns a value, so a refused call is
        // recorded as a failure and the test goes on.
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << method.toStdString() << ": " << reply.errorMessage().toStdString();
        return reply.arguments().isEmpty() ? QString() : reply.arguments().first().toString();
    }

    // Starts the meter watching "<connection NAME>" through the real face.
    void startMeter(const std::string& trigger) {
        // The settings and the hook that puts the face among the meter's services are both in
        // place before start().
        writeCurrentSettings("[Status]\nSeekAddress=0\nCarrierDetect=1\nTrigger=" + trigger + "\n");
        beforeCreate = [this](meter::Meter& m) { m.services().connections = &connections; };
        start();
    }
    int entries(const char* kind) const {
        const std::string text = log();
        int n = 0;
        for (auto at = text.find(kind); at != std::string::npos; at = text.find(kind, at + 1)) {
            ++n;
        }
        return n;
    }

    // Declared before control and manager, so it is destroyed after them and the bus outlives its
    // users.
    testsupport::SessionBus bus;
    std::string systemBusBefore;  // the test main's private one
    bool systemBusGiven = false;
    std::unique_ptr<QDBusConnection> control;
    testsupport::Child manager;
    QString device;
    // Constructed with the fixture, before SetUp sets the bus address, so its constructor cannot
    // see the private bus.
    platform::NmConnections connections;
};

TEST_F(ConnectionTriggerTest, OnlyTheNamedConnectionsActivationAndRemovalLogASession) {
    startNetworkManager();
    const QString hotel = addConnection("Hotel Wi-Fi", "Hotel");
    const QString airport = addConnection("Airport", "Airport");
    startMeter("<connection Hotel Wi-Fi>");

    // Another connection starts nothing.
    const QString other = activate(airport, "ActiveAirport");
    ASSERT_TRUE(spinUntil([&] { return Contains(connections.activeConnections(), "Airport"); }));
    // Time enough for detection to run with Airport active, so the missing session is not merely a
    // tick that has not come.
    scheduler.advanceSeconds(3);
    EXPECT_FALSE(meter->model().connected());
    EXPECT_EQ(entries("LOGON  -> "), 0);
    deactivate(other);

    // The named one's activation: LOGON at the next detection tick.
    const QString active = activate(hotel, "ActiveHotel");
    // Looks for the name and not for an exact list, as Airport's removal may not have arrived yet.
    ASSERT_TRUE(
        spinUntil([&] { return Contains(connections.activeConnections(), "Hotel Wi-Fi"); }));
    scheduler.advanceSeconds(1);
    EXPECT_TRUE(meter->model().connected());
    EXPECT_EQ(entries("LOGON  -> "), 1);

    // Its removal: LOGOFF at the next tick.
    deactivate(active);
    // An empty list needs Airport gone too, which is why it was deactivated above.
    ASSERT_TRUE(spinUntil([&] { return connections.activeConnections().empty(); }));
    scheduler.advanceSeconds(1);
    EXPECT_FALSE(meter->model().connected());
    EXPECT_EQ(entries("LOGOFF -> "), 1);
}

TEST_F(ConnectionTriggerTest, TheTriggerListOffersTheManagersConnectionsOnlyWhenItAnswers) {
    // No manager on the bus: nothing offered, nothing active, and it says so.
    EXPECT_FALSE(connections.available());
    EXPECT_TRUE(connections.activeConnections().empty());
    startMeter("<None>");
    EXPECT_TRUE(meter::LinkTriggerTitles(meter->services()).empty());

    // The manager comes up after the meter has started, so the same face has to go from not
    // available to available.
    startNetworkManager();
    addConnection("Hotel Wi-Fi", "Hotel");
    ASSERT_TRUE(connections.available());
    // The connection is only known, not activated, and is offered in the form that the Trigger
    // setting takes.
    EXPECT_EQ(meter::LinkTriggerTitles(meter->services()),
              std::vector<std::string>{"<connection Hotel Wi-Fi>"});
}

}  // namespace
