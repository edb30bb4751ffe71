// The built program killed during a session after a periodic backup comes back
// at the next start with the recovery dialog; Enter on it ("&Ok") logs the
// session off at the estimated end. Keys are typed on a private X server.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>

#include "platform/profile.h"
#include "tests/meter/app/meterprocess.h"
#include "tests/support/tempdir.h"
#include "tests/support/x11driver.h"
#include "tests/support/xvfb.h"

namespace {

TEST(RecoveryOnX11, KilledAfterABackupRecoversWithTheEstimatedLogOff) {
    if (!testsupport::Xvfb::installed()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    testsupport::TempDir dir;
    testsupport::IsolatedHome home(dir.path());
    testsupport::writeFile(
        home.configDir() / "Kronodex.ini",
        apptest::SettingsText(dir.path(), "CarrierDetect=0\nSeekAddress=0\nBackup=1\n"));
    const auto read = [](const char* key) {
        return platform::GetPrivateProfileString("LastLogON", key, "0", 32, "Kronodex.ini");
    };
    const auto log = [&] { return testsupport::readFile(apptest::StateLog(dir.path())); };

    {
        // Time runs sixty times faster for the program, so that the first
        // backup falls a second after the LOGON.
        apptest::MeterProcess meter(dir.path(), {}, apptest::spedUpClocks(60));
        ASSERT_TRUE(apptest::waitFor(20, [&] { return log().find("LOGON") != std::string::npos; }));
        // The first backup falls when the present session reaches a minute,
        // at the clock's tick after that.
        ASSERT_TRUE(apptest::waitFor(30, [&] { return read("BackupTime") != read("Time"); }))
            << meter.errors();
        meter.signal(SIGKILL);
        meter.wait(10);
    }
    const long long logOn = platform::parseProfileNumber(read("Time"));
    const long long backup = platform::parseProfileNumber(read("BackupTime"));
    ASSERT_GE(backup - logOn, 60);

    testsupport::Xvfb server;
    ASSERT_TRUE(server.running());
    // The killed run's clock ran ahead; this one starts five minutes on, so its
    // estimate (never after the moment recovery runs) is the backup's.
    auto env = apptest::spedUpClocks(1);
    env["FAKETIME"] = "+300";
    env["DISPLAY"] = server.displayName();
    env["QT_QPA_PLATFORM"] = "xcb";
    apptest::MeterProcess meter(dir.path(), {}, env);
    testsupport::X11Driver user(server.displayName());
    ASSERT_TRUE(user.connected());
    xcb_window_t dialog = 0;
    ASSERT_TRUE(apptest::waitFor(30, [&] {
        dialog = user.window("Kronodex Backup Message");
        return dialog != 0;
    })) << meter.errors();
    ASSERT_NE(user.keycode(testsupport::keysym::kReturn), 0);
    const std::string expected = "      (" + [&] {
        const long long d = backup + 30 - logOn;  // Backup 1: half a minute after the backup
        char text[32];
        std::snprintf(text, sizeof text, "%.2lld:%.2lld:%.2lld", d / 3600, (d / 60) % 60, d % 60);
        return std::string(text);
    }() + ")";
    // Give the dialog the keyboard and press Enter until the entry appears.
    const bool logged = apptest::waitFor(20, [&] {
        user.keys(dialog, {testsupport::keysym::kReturn});
        return log().find("LOGOFF") != std::string::npos;
    });
    ASSERT_TRUE(logged) << meter.errors();
    EXPECT_NE(log().find(expected + "\r\n\r\r\n"), std::string::npos) << log();
    apptest::MeterProcess quit(dir.path(), {"quit"});
    EXPECT_EQ(meter.wait(20), 0) << meter.errors();
}

}  // namespace
