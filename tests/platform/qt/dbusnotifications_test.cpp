// Notifications through a private session bus to the recording notification
// service, as the desktop's notification daemon would receive them.
#include "platform/qt/dbusnotifications.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <cstdlib>
#include <filesystem>

#include "tests/support/sessionbus.h"
#include "tests/support/tempdir.h"
#include "tests/support/waitfor.h"

namespace {

// Waits, running the event loop, until `condition` holds.
template <typename Condition>
bool spinUntil(Condition condition) {
    // Each poll first runs pending Qt events, because the state the tests wait on changes in
    // handlers that the event loop calls; polling without it could wait in vain.
    return testsupport::waitFor(20, [&] {
        QCoreApplication::processEvents();
        return condition();
    });
}

// Empty parts are dropped, so the newline that ends the last record adds no line: "a\nb\n" gives
// two entries, and an empty file gives none.
QStringList recordedLines(const std::filesystem::path& file) {
    return QString::fromStdString(testsupport::readFile(file)).split('\n', Qt::SkipEmptyParts);
}

class DBusNotificationsTest : public testing::Test {
protected:
    // The address goes into the environment before a test body builds its DBusNotifications, which
    // is given no address of its own. The final 1 lets it replace the value of a real desktop
    // session.
    void SetUp() override {
        if (!testsupport::SessionBus::installed()) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
        ASSERT_TRUE(bus.running());
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("DBUS_SESSION_BUS_ADDRESS"); }

    // The order of these members matters: `record` is built from `dir`, so `dir` must be declared
    // before it.
    testsupport::TempDir dir;
    testsupport::SessionBus bus;
    std::filesystem::path record = dir.path() / "notifications.txt";
};

TEST_F(DBusNotificationsTest, CarryTheSendersHintsAndReplaceTheirEarlierNotice) {
    testsupport::Child recorder(KX_NOTIFYRECORDER, {record.string()},
                                {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    // The recorder's file is taken as the sign that it is up. A notice sent before that could find
    // no service on the bus.
    ASSERT_TRUE(testsupport::waitFor(10, [&] { return std::filesystem::exists(record); }));
    platform::DBusNotifications notifications(
        {QStringLiteral("Kronodex"), QStringLiteral("kronodex"), QStringLiteral("kronodex")});

    notifications.notify("Low", "An hour left", platform::Urgency::Normal);
    // The id is known only once the service has replied. Without this wait the second notice would
    // have nothing to name in its replaces field.
    ASSERT_TRUE(spinUntil([&] { return notifications.shownId() != 0; }));
    const unsigned first = notifications.shownId();
    notifications.notify("Debit", "Used up", platform::Urgency::Critical);
    ASSERT_TRUE(spinUntil([&] { return recordedLines(record).size() == 2; }));

    const QStringList lines = recordedLines(record);
    EXPECT_EQ(lines[0],
              QStringLiteral("Low\tAn hour left\tapp=Kronodex\ticon=kronodex\treplaces=0\t"
                             "id=%1\tdesktop-entry=kronodex\turgency=1")
                  .arg(first));
    // The second notice carries the first one's id both as replaces and as its own id, so one
    // notice is updated instead of two piling up. Critical arrives as urgency 2, Normal above as
    // 1.
    EXPECT_EQ(lines[1], QStringLiteral("Debit\tUsed up\tapp=Kronodex\ticon=kronodex\treplaces=%1\t"
                                       "id=%1\tdesktop-entry=kronodex\turgency=2")
                            .arg(first));
}

TEST_F(DBusNotificationsTest, ABusWithoutTheServiceFallsBack) {
    // No recorder is started in this test, so the bus runs but nobody on it takes notifications.
    platform::DBusNotifications notifications;
    std::string fellBack;
    notifications.setFallback([&](std::string_view summary, std::string_view body) {
        fellBack = std::string(summary) + "/" + std::string(body);
    });
    notifications.notify("Low", "An hour left", platform::Urgency::Normal);
    ASSERT_TRUE(spinUntil([&] { return !fellBack.empty(); }));
    EXPECT_EQ(fellBack, "Low/An hour left");
    EXPECT_EQ(notifications.shownId(), 0u);
}

}  // namespace
