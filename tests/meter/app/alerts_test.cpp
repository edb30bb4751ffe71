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
#include "tests/support/tempdir.h"

using apptest::MeterProcess;
using apptest::waitFor;

namespace {

constexpr const char* kDbusDaemon = "/usr/bin/dbus-daemon";

// A child process, killed and reaped at the end.
struct Child {
    pid_t pid = -1;
    ~Child() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// `dbus-daemon --session` on a socket of its own; its address, "" on failure.
std::string startBus(Child& daemon) {
    int out[2];
    if (::pipe(out) != 0) {
        return {};
    }
    daemon.pid = ::fork();
    if (daemon.pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::execl(kDbusDaemon, kDbusDaemon, "--session", "--nofork", "--nopidfile", "--print-address",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string address;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') {
        address.push_back(c);
    }
    ::close(out[0]);
    return address;
}

void startRecorder(Child& recorder, const std::string& bus, const std::string& file) {
    recorder.pid = ::fork();
    if (recorder.pid == 0) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
        ::execl(KX_NOTIFYRECORDER, KX_NOTIFYRECORDER, file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
}

int lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class AlertsBlackBox : public testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::IsolatedHome home{dir.path()};
    Child daemon;
    std::string bus;

    void SetUp() override {
        if (::access(kDbusDaemon, X_OK) != 0) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
        bus = startBus(daemon);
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
    Child recorder;
    startRecorder(recorder, bus, record);
    ASSERT_TRUE(waitFor(10, [&] { return std::filesystem::exists(record); }));
    MeterProcess meter(dir.path(), {}, {{"DBUS_SESSION_BUS_ADDRESS", bus}});
    ASSERT_TRUE(waitFor(40, [&] { return lines(testsupport::readFile(record)) >= 1; }))
        << meter.errors();
    // A further tick, further down: no second alert.
    std::this_thread::sleep_for(std::chrono::seconds(16));
    const std::string calls = testsupport::readFile(record);
    EXPECT_EQ(lines(calls), 1) << calls;
    EXPECT_EQ(calls.rfind("Kronodex\xC2\xA9: balance low\tOnly 00:59:", 0), 0u) << calls;
    meter.signal(SIGTERM);
    EXPECT_EQ(meter.wait(20), 0) << meter.errors();
}

TEST_F(AlertsBlackBox, WithoutAServiceTheAlertFallsBackAndTheMeterRunsOn) {
    MeterProcess meter(dir.path(), {}, {{"DBUS_SESSION_BUS_ADDRESS", bus}});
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
