// Desktop alerts of the built meter, on a private session bus of the test's own
// with a recording notification service, and without any service.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include "tests/meter/app/meterprocess.h"
#include "tests/support/sessionbus.h"
#include "tests/support/tempdir.h"

using apptest::MeterProcess;
using apptest::waitFor;

namespace {

using testsupport::Child;

Child startRecorder(const std::string& bus, const std::string& file) {
    return Child(KX_NOTIFYRECORDER, {file}, {{"DBUS_SESSION_BUS_ADDRESS", bus}});
}

int lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class AlertsBlackBox : public testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::IsolatedHome home{dir.path()};
    testsupport::SessionBus session;
    std::string bus = session.address();

    // The meter's clocks four times faster: its first tick comes in about 4 s.
    std::map<std::string, std::string> environment() const {
        auto env = apptest::spedUpClocks(4);
        env["DBUS_SESSION_BUS_ADDRESS"] = bus;
        return env;
    }

    void SetUp() override {
        if (!testsupport::SessionBus::installed()) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
        ASSERT_FALSE(bus.empty());
        // A session from the start, 1:00:05 left: the first tick goes below one hour.
        testsupport::writeFile(home.configDir() / "Kronodex.ini",
                               apptest::SettingsText(dir.path(),
                                                     "Trigger=<None>\nCarrierDetect=0\n"
                                                     "SeekAddress=0\n",
                                                     "[LeftTime]\nnLeftHours=1\nnLeftMinutes=0\n"
                                                     "nLeftSeconds=5\n"));
    }
};

TEST_F(AlertsBlackBox, LowBalanceReachesTheNotificationServiceOnce) {
    const std::string record = (dir.path() / "notifications.txt").string();
    Child recorder = startRecorder(bus, record);
    ASSERT_TRUE(waitFor(10, [&] { return std::filesystem::exists(record); }));
    MeterProcess meter(dir.path(), {}, environment());
    ASSERT_TRUE(waitFor(40, [&] { return lines(testsupport::readFile(record)) >= 1; }))
        << meter.errors();
    // A further tick (16 s of the meter's time), further down: no second alert.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const std::string calls = testsupport::readFile(record);
    EXPECT_EQ(lines(calls), 1) << calls;
    EXPECT_EQ(calls.rfind("Kronodex\xC2\xA9: balance low\tOnly 00:59:", 0), 0u) << calls;
    // As the desktop's own programs send them: named by the desktop entry, with the
    // icon, and not pressing yet.
    EXPECT_NE(calls.find("\tapp=Kronodex\ticon=kronodex\treplaces=0\tid=1\t"
                         "desktop-entry=kronodex\turgency=1\n"),
              std::string::npos)
        << calls;
    meter.signal(SIGTERM);
    EXPECT_EQ(meter.wait(20), 0) << meter.errors();
}

TEST_F(AlertsBlackBox, WithoutAServiceTheAlertFallsBackAndTheMeterRunsOn) {
    MeterProcess meter(dir.path(), {}, environment());
    // Offscreen there is no tray either: the alert is the one line on standard error.
    ASSERT_TRUE(waitFor(40, [&] {
        return meter.errors().find("Kronodex\xC2\xA9: balance low: Only 00:59:") !=
               std::string::npos;
    })) << meter.errors();
    EXPECT_EQ(meter.wait(0), -1) << "still running";
    meter.signal(SIGTERM);
    EXPECT_EQ(meter.wait(20), 0) << meter.errors();
}

}  // namespace
