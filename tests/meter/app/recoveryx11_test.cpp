// The built program killed during a session after a periodic backup comes back
// at the next start with the recovery dialog; Enter on it ("&Ok") logs the
// session off at the estimated end. Keys are typed on a private X server.
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>
#include <csignal>
#include <cstring>
#include <ctime>

#include "platform/profile.h"
#include "tests/meter/app/meterprocess.h"
#include "tests/support/tempdir.h"
#include "tests/support/xvfb.h"

namespace {

std::string WindowName(xcb_connection_t* c, xcb_window_t w) {
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    std::string name;
    if (reply) {
        name.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                    static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
    }
    return name;
}

// The mapped top-level window named `title`, or 0.
xcb_window_t FindTopLevel(xcb_connection_t* c, const std::string& title) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr);
    xcb_window_t found = 0;
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            auto* attributes = xcb_get_window_attributes_reply(
                c, xcb_get_window_attributes(c, children[i]), nullptr);
            const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (mapped && WindowName(c, children[i]) == title) {
                found = children[i];
            }
        }
        std::free(tree);
    }
    return found;
}

xcb_keycode_t ReturnKeycode(xcb_connection_t* c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* map = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr);
    xcb_keycode_t code = 0;
    if (map) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        for (int k = 0; k < count && !code; ++k) {
            for (int j = 0; j < map->keysyms_per_keycode; ++j) {
                if (syms[k * map->keysyms_per_keycode + j] == 0xff0d) {  // Return
                    code = static_cast<xcb_keycode_t>(setup->min_keycode + k);
                }
            }
        }
        std::free(map);
    }
    return code;
}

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
    const auto log = [&] { return testsupport::readFile(dir.path() / "Kronodex.DAT"); };

    {
        apptest::MeterProcess meter(dir.path(), {});
        ASSERT_TRUE(apptest::waitFor(20, [&] { return log().find("LOGON") != std::string::npos; }));
        // The first backup falls when the present session reaches a minute,
        // at the clock's tick after that.
        ASSERT_TRUE(apptest::waitFor(120, [&] { return read("BackupTime") != read("Time"); }))
            << meter.errors();
        meter.signal(SIGKILL);
        meter.wait(10);
    }
    const long long logOn = platform::parseProfileNumber(read("Time"));
    const long long backup = platform::parseProfileNumber(read("BackupTime"));
    ASSERT_GE(backup - logOn, 60);

    testsupport::Xvfb server;
    ASSERT_TRUE(server.running());
    apptest::MeterProcess meter(dir.path(), {},
                                {{"DISPLAY", server.displayName()}, {"QT_QPA_PLATFORM", "xcb"}});
    xcb_connection_t* c = xcb_connect(server.displayName().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    xcb_window_t dialog = 0;
    ASSERT_TRUE(apptest::waitFor(30, [&] {
        dialog = FindTopLevel(c, "Kronodex Backup Message");
        return dialog != 0;
    })) << meter.errors();
    const xcb_keycode_t enter = ReturnKeycode(c);
    ASSERT_NE(enter, 0);
    const std::string expected = "      (" + [&] {
        const long long d = backup + 30 - logOn;  // Backup 1: half a minute after the backup
        char text[32];
        std::snprintf(text, sizeof text, "%.2lld:%.2lld:%.2lld", d / 3600, (d / 60) % 60, d % 60);
        return std::string(text);
    }() + ")";
    // Give the dialog the keyboard and press Enter until the entry appears.
    const bool logged = apptest::waitFor(20, [&] {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, dialog, XCB_CURRENT_TIME);
        xcb_test_fake_input(c, XCB_KEY_PRESS, enter, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, enter, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
        return log().find("LOGOFF") != std::string::npos;
    });
    xcb_disconnect(c);
    ASSERT_TRUE(logged) << meter.errors();
    EXPECT_NE(log().find(expected + "\r\n\r\r\n"), std::string::npos) << log();
    apptest::MeterProcess quit(dir.path(), {"quit"});
    EXPECT_EQ(meter.wait(20), 0) << meter.errors();
}

}  // namespace
