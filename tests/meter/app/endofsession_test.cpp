// The end of the session on the built program: a failure during the close is
// said on standard error and, where the desktop has a notification service, in
// a notification; nothing waits for the user.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include "platform/profile.h"
#include "tests/meter/app/meterprocess.h"
#include "tests/support/child.h"
#include "tests/support/tempdir.h"

namespace {

// A bus daemon of the test's own, listening at `socket`.
class PrivateBus {
public:
    explicit PrivateBus(const std::filesystem::path& socket) : socket_(socket) {
        config_ = socket.parent_path() / "bus.conf";
        testsupport::writeFile(
            config_,
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:path=" +
                socket.string() +
                "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                "<allow own=\"*\"/></policy></busconfig>\n");
        // Its notes on resource limits go to /dev/null.
        daemon_ = testsupport::Child("/usr/bin/dbus-daemon",
                                     {"--config-file=" + config_.string(), "--nofork"});
        apptest::waitFor(10, [&] { return std::filesystem::exists(socket_); });
    }
    ~PrivateBus() {
        daemon_.stop();
        std::filesystem::remove(socket_);
    }
    std::string address() const { return "unix:path=" + socket_.string(); }
    static bool installed() { return ::access("/usr/bin/dbus-daemon", X_OK) == 0; }

private:
    std::filesystem::path socket_, config_;
    testsupport::Child daemon_;
};

// The desktop's notification service, as far as the meter uses it: it records
// each Notify call and answers it.
class NotificationService final : public QDBusVirtualObject {
public:
    struct Call {
        QString summary, body;
    };
    // Accepts only a Notify call with its eight arguments, of which index 3 is the summary and 4
    // the body. Returning false lets Qt answer with an error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("Notify") || message.arguments().size() != 8) {
            return false;
        }
        const auto args = message.arguments();
        calls.push_back({args[3].toString(), args[4].toString()});
        // The caller expects an unsigned 32-bit notification id, hence 1u and not a plain int.
        connection.send(message.createReply(QVariant::fromValue(1u)));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
    std::vector<Call> calls;
};

class EndOfSession : public testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::IsolatedHome home{dir.path()};

    std::string read(const char* section, const char* key) const {
        return platform::GetPrivateProfileString(section, key, "<absent>", 256, "Kronodex.ini");
    }
    std::string log() const { return testsupport::readFile(apptest::StateLog(dir.path())); }

    // Runs a meter into a session, makes its log unwritable and ends the
    // session; returns its exit status and what it said, pumping events (the
    // notification service's) meanwhile.
    int closeWithAnUnwritableLog(std::string& said) {
        testsupport::writeFile(home.configDir() / "Kronodex.ini",
                               apptest::SettingsText(dir.path(),
                                                     "CarrierDetect=0\nTrigger=<None>\n"
                                                     "SeekAddress=0\n"));
        std::filesystem::remove_all(apptest::StateLog(dir.path()));
        apptest::MeterProcess meter(dir.path(), {});
        EXPECT_TRUE(apptest::waitFor(20, [&] { return log().find("LOGON") != std::string::npos; }))
            << meter.errors();
        std::filesystem::remove(apptest::StateLog(dir.path()));
        std::filesystem::create_directory(apptest::StateLog(dir.path()));
        meter.signal(SIGTERM);
        int status = -1;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((status = meter.wait(0)) < 0 && std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        said = meter.errors();
        return status;
    }
};

TEST_F(EndOfSession, FailureDuringTheCloseIsSaidWithoutABoxAndTheCloseFinishes) {
    const std::string line = "kronodex: Cannot open data log file! Entries won't be logged. :-(\n";
    std::string said;
    // Counts in `said` by reference, so it always refers to the latest run, whose output replaces
    // that of the run before.
    const auto linesSaid = [&] {
        std::size_t count = 0;
        for (auto at = said.find(line); at != std::string::npos; at = said.find(line, at + 1)) {
            ++count;
        }
        return count;
    };
    // No session bus: standard error alone.
    EXPECT_EQ(closeWithAnUnwritableLog(said), 0);
    EXPECT_EQ(linesSaid(), 1u) << said;
    EXPECT_EQ(read("Special", "hwnd"), "0");

    // Stands after the first half on purpose: without the daemon, standard error alone has still
    // been checked.
    if (!PrivateBus::installed()) {
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    // The per-user bus socket of the runtime folder, as a session provides it.
    PrivateBus bus(dir.path() / "runtime" / "bus");
    QDBusConnection service = QDBusConnection::connectToBus(QString::fromStdString(bus.address()),
                                                            QStringLiteral("notification-service"));
    ASSERT_TRUE(service.isConnected());
    NotificationService notifications;
    // The name and the object are registered before the meter starts, so that its call finds a
    // receiver.
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"),
                                              &notifications));
    EXPECT_EQ(closeWithAnUnwritableLog(said), 0);
    EXPECT_EQ(linesSaid(), 1u) << said;
    // An assertion, because the next lines index the first call.
    ASSERT_EQ(notifications.calls.size(), 1u);
    EXPECT_EQ(notifications.calls[0].summary, QStringLiteral("Message from Kronodex\u00A9"));
    // The notification keeps the line break where standard error has a space.
    EXPECT_EQ(notifications.calls[0].body,
              QStringLiteral("Cannot open data log file!\nEntries won't be logged. :-("));
    EXPECT_EQ(read("Special", "hwnd"), "0");
    // Qt keeps a named connection beyond this QDBusConnection object. It lets go of the local
    // `notifications` and closes here, before that object is destroyed and the bus stopped.
    service.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("notification-service"));
}

}  // namespace
