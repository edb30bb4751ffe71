// The built program on a private X server: Status and About open from the
// readout's menu (right button, then the item's mnemonic key), and a meter
// ended while one of them is open keeps the stored Stay On Top choice.
#include <gtest/gtest.h>

#include <csignal>

#include "platform/profile.h"
#include "tests/meter/app/meterprocess.h"
#include "tests/support/tempdir.h"
#include "tests/support/x11driver.h"
#include "tests/support/xvfb.h"

namespace {

constexpr const char* kReadoutTitle = "Internet Tickwise\xC2\xA9";

class PanelOnX11 : public testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::IsolatedHome home{dir.path()};
    testsupport::Xvfb server;

    void SetUp() override {
        if (!testsupport::Xvfb::installed()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        ASSERT_TRUE(server.running());
        testsupport::writeFile(home.configDir() / "Kronodex.ini",
                               apptest::SettingsText(dir.path(), "StayOnTop=1\n"));
    }
    std::map<std::string, std::string> environment() const {
        return {{"DISPLAY", server.displayName()}, {"QT_QPA_PLATFORM", "xcb"}};
    }
    std::string stayOnTop() const {
        return platform::GetPrivateProfileString("Status", "StayOnTop", "?", 8, "Kronodex.ini");
    }

    // Opens the menu item with mnemonic `key` from the readout's menu and waits
    // for the dialog titled `caption`; 0 when it does not come.
    xcb_window_t openFromMenu(testsupport::X11Driver& x, apptest::MeterProcess& meter,
                              xcb_keysym_t key, const std::string& caption) {
        xcb_window_t readout = 0;
        EXPECT_TRUE(apptest::waitFor(30, [&] { return (readout = x.window(kReadoutTitle)); }))
            << meter.errors();
        xcb_window_t dialog = 0;
        apptest::waitFor(30, [&] {
            if (x.openMenu(readout, meter.pid())) {
                x.typeKey(key);
            }
            return apptest::waitFor(2, [&] { return (dialog = x.window(caption)); });
        });
        return dialog;
    }
};

TEST_F(PanelOnX11, StatusOpensFromTheMenuAndSigtermKeepsStayOnTop) {
    apptest::MeterProcess meter(dir.path(), {}, environment());
    testsupport::X11Driver x(server.displayName());
    ASSERT_TRUE(x.connected());
    ASSERT_NE(openFromMenu(x, meter, 't', "Kronodex\xC2\xA9 Status"), 0u) << meter.errors();
    meter.signal(SIGTERM);
    EXPECT_EQ(meter.wait(20), 0) << meter.errors();
    EXPECT_EQ(stayOnTop(), "1");
}

TEST_F(PanelOnX11, AboutOpensFromTheMenuAndClosesWithEnter) {
    apptest::MeterProcess meter(dir.path(), {}, environment());
    testsupport::X11Driver x(server.displayName());
    ASSERT_TRUE(x.connected());
    const xcb_window_t about = openFromMenu(x, meter, 'a', "About Kronodex\xC2\xA9");
    ASSERT_NE(about, 0u) << meter.errors();
    // Enter presses the focused OK button.
    EXPECT_TRUE(apptest::waitFor(20, [&] {
        x.focus(about);
        x.typeKey(testsupport::keysym::kReturn);
        return apptest::waitFor(1, [&] { return x.window("About Kronodex\xC2\xA9") == 0; });
    }));
    apptest::MeterProcess quit(dir.path(), {"quit"});
    EXPECT_EQ(meter.wait(20), 0) << meter.errors();
    EXPECT_EQ(stayOnTop(), "1");
}

}  // namespace
