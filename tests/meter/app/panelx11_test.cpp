// The built program on a private X server: Status and About open from the
// readout's menu (right button, then the item's mnemonic key), and a meter
// ended while one of them is open keeps the stored Stay On Top choice.
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/profile.h"
#include "tests/meter/app/meterprocess.h"
#include "tests/support/tempdir.h"
#include "tests/support/xvfb.h"

namespace {

class X11Client {
public:
    explicit X11Client(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {}
    ~X11Client() { xcb_disconnect(c_); }
    X11Client(const X11Client&) = delete;
    X11Client& operator=(const X11Client&) = delete;

    bool ok() const { return !xcb_connection_has_error(c_); }

    // The mapped top-level window titled `title` (UTF-8), or 0.
    xcb_window_t findTopLevel(const std::string& title) {
        xcb_window_t found = 0;
        auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root()), nullptr);
        if (!tree) {
            return 0;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            auto* attributes = xcb_get_window_attributes_reply(
                c_, xcb_get_window_attributes(c_, children[i]), nullptr);
            const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (mapped && (property(children[i], atom("_NET_WM_NAME")) == title ||
                           property(children[i], XCB_ATOM_WM_NAME) == title)) {
                found = children[i];
            }
        }
        std::free(tree);
        return found;
    }

    void click(xcb_window_t window, std::uint8_t button) {
        auto* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
        auto* place = xcb_translate_coordinates_reply(
            c_, xcb_translate_coordinates(c_, window, root(), 0, 0), nullptr);
        if (geometry && place) {
            const auto x = static_cast<std::int16_t>(place->dst_x + geometry->width / 2);
            const auto y = static_cast<std::int16_t>(place->dst_y + geometry->height / 2);
            xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(), x, y, 0);
            xcb_test_fake_input(c_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                                0);
            xcb_flush(c_);
        }
        std::free(geometry);
        std::free(place);
    }

    void typeKey(xcb_keysym_t keysym) {
        const xcb_keycode_t code = keycode(keysym);
        xcb_test_fake_input(c_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c_);
    }

    void focus(xcb_window_t window) {
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_flush(c_);
    }

private:
    xcb_window_t root() { return xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root; }

    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 1, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return value;
    }

    std::string property(xcb_window_t w, xcb_atom_t name) {
        std::string value;
        if (name == XCB_ATOM_NONE) {
            return value;
        }
        auto* reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, w, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        if (reply) {
            value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
            std::free(reply);
        }
        return value;
    }

    xcb_keycode_t keycode(xcb_keysym_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(c_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto* map = xcb_get_keyboard_mapping_reply(
            c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, static_cast<std::uint8_t>(count)),
            nullptr);
        xcb_keycode_t code = 0;
        if (map) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
            for (int k = 0; k < count && !code; ++k) {
                if (syms[k * map->keysyms_per_keycode] == keysym) {
                    code = static_cast<xcb_keycode_t>(setup->min_keycode + k);
                }
            }
            std::free(map);
        }
        return code;
    }

    xcb_connection_t* c_;
};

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
    xcb_window_t openFromMenu(X11Client& x, apptest::MeterProcess& meter, xcb_keysym_t key,
                              const std::string& caption) {
        xcb_window_t readout = 0;
        EXPECT_TRUE(apptest::waitFor(30, [&] { return (readout = x.findTopLevel(kReadoutTitle)); }))
            << meter.errors();
        xcb_window_t dialog = 0;
        apptest::waitFor(30, [&] {
            x.click(readout, 3);
            apptest::waitFor(0.5, [] { return false; });
            x.typeKey(key);
            return apptest::waitFor(2, [&] { return (dialog = x.findTopLevel(caption)); });
        });
        return dialog;
    }
};

TEST_F(PanelOnX11, StatusOpensFromTheMenuAndSigtermKeepsStayOnTop) {
    apptest::MeterProcess meter(dir.path(), {}, environment());
    X11Client x(server.displayName());
    ASSERT_TRUE(x.ok());
    ASSERT_NE(openFromMenu(x, meter, 't', "Kronodex\xC2\xA9 Status"), 0u) << meter.errors();
    meter.signal(SIGTERM);
    EXPECT_EQ(meter.wait(20), 0) << meter.errors();
    EXPECT_EQ(stayOnTop(), "1");
}

TEST_F(PanelOnX11, AboutOpensFromTheMenuAndClosesWithEnter) {
    apptest::MeterProcess meter(dir.path(), {}, environment());
    X11Client x(server.displayName());
    ASSERT_TRUE(x.ok());
    const xcb_window_t about = openFromMenu(x, meter, 'a', "About Kronodex\xC2\xA9");
    ASSERT_NE(about, 0u) << meter.errors();
    // Enter presses the focused OK button.
    EXPECT_TRUE(apptest::waitFor(20, [&] {
        x.focus(about);
        x.typeKey(0xff0d);
        return apptest::waitFor(1, [&] { return x.findTopLevel("About Kronodex\xC2\xA9") == 0; });
    }));
    apptest::MeterProcess quit(dir.path(), {"quit"});
    EXPECT_EQ(meter.wait(20), 0) << meter.errors();
    EXPECT_EQ(stayOnTop(), "1");
}

}  // namespace
