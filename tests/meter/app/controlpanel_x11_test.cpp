// The built program's control panel on a private X server, driven as a user
// would with XTEST: a double click on the readout opens "Internet Tickwise©",
// "S&etup" opens "Parameter Setup", a start-day arrow and OK ask whether to
// save, Yes writes iDayOfMonth, and "M&inimize" closes the panel.
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "meter/engine/monthtable.h"
#include "platform/profile.h"
#include "tests/meter/app/meterprocess.h"
#include "tests/support/tempdir.h"
#include "tests/support/xvfb.h"

namespace {

// A user at a private X server.
class X11User {
public:
    explicit X11User(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {}
    ~X11User() { xcb_disconnect(c_); }
    bool connected() const { return !xcb_connection_has_error(c_); }

    // The mapped top-level windows titled `title`, in stacking order.
    std::vector<xcb_window_t> windows(const std::string& title) {
        std::vector<xcb_window_t> found;
        auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root()), nullptr);
        if (!tree) {
            return found;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            auto* attributes = xcb_get_window_attributes_reply(
                c_, xcb_get_window_attributes(c_, children[i]), nullptr);
            const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (mapped && name(children[i]) == title) {
                found.push_back(children[i]);
            }
        }
        std::free(tree);
        return found;
    }

    // Clicks (twice for a double click) at a point given as fractions of the window.
    void click(xcb_window_t window, double fx, double fy, int times = 1) {
        auto* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
        auto* origin = xcb_translate_coordinates_reply(
            c_, xcb_translate_coordinates(c_, window, root(), 0, 0), nullptr);
        if (!geometry || !origin) {
            std::free(geometry);
            std::free(origin);
            return;
        }
        const auto x = static_cast<std::int16_t>(origin->dst_x + fx * geometry->width);
        const auto y = static_cast<std::int16_t>(origin->dst_y + fy * geometry->height);
        std::free(geometry);
        std::free(origin);
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(), x, y, 0);
        for (int n = 0; n < times; ++n) {
            xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        xcb_flush(c_);
    }
    // A click on a control placed at (x, y, width, height) dialog units of a
    // dialog `dialogWidth` × `dialogHeight` units large: dialog units scale alike.
    void clickControl(xcb_window_t dialog, int dialogWidth, int dialogHeight, double x, double y) {
        click(dialog, x / dialogWidth, y / dialogHeight);
    }

    // Alt and a letter, with the keyboard given to `window`.
    void pressAlt(xcb_window_t window, xcb_keysym_t letter) {
        const xcb_keycode_t alt = keycode(0xffe9);
        const xcb_keycode_t key = keycode(letter);
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_test_fake_input(c_, XCB_KEY_PRESS, alt, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_KEY_RELEASE, alt, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c_);
    }

    // A key without modifiers, with the keyboard given to `window`.
    void press(xcb_window_t window, xcb_keysym_t sym) {
        const xcb_keycode_t key = keycode(sym);
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_test_fake_input(c_, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c_);
    }

    // The window that has the keyboard.
    xcb_window_t focus() {
        auto* reply = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
        const xcb_window_t window = reply ? reply->focus : XCB_NONE;
        std::free(reply);
        return window;
    }

private:
    xcb_window_t root() { return xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root; }

    std::string property(xcb_window_t w, xcb_atom_t atom) {
        auto* reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, w, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        std::string value;
        if (reply) {
            value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
            std::free(reply);
        }
        return value;
    }
    // The UTF-8 title (_NET_WM_NAME), else WM_NAME.
    std::string name(xcb_window_t w) {
        static const char kNetName[] = "_NET_WM_NAME";
        auto* atom = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, sizeof kNetName - 1, kNetName), nullptr);
        std::string title = atom ? property(w, atom->atom) : std::string();
        std::free(atom);
        return title.empty() ? property(w, XCB_ATOM_WM_NAME) : title;
    }
    xcb_keycode_t keycode(xcb_keysym_t sym) {
        const xcb_setup_t* setup = xcb_get_setup(c_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto* map = xcb_get_keyboard_mapping_reply(
            c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, static_cast<std::uint8_t>(count)),
            nullptr);
        xcb_keycode_t code = 0;
        if (map) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
            for (int k = 0; k < count && !code; ++k) {
                if (syms[k * map->keysyms_per_keycode] == sym) {
                    code = static_cast<xcb_keycode_t>(setup->min_keycode + k);
                }
            }
            std::free(map);
        }
        return code;
    }

    xcb_connection_t* c_;
};

constexpr const char* kTitle = "Internet Tickwise\xC2\xA9";

TEST(ControlPanelOnX11, SetupChangesTheStartDayAndTheDisplayMinimizes) {
    if (!testsupport::Xvfb::installed()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    testsupport::TempDir dir;
    testsupport::IsolatedHome home(dir.path());
    testsupport::writeFile(home.configDir() / "Kronodex.ini",
                           apptest::SettingsText(dir.path(), "CarrierDetect=1\nSeekAddress=0\n"));
    const auto key = [](const char* name) {
        return platform::GetPrivateProfileString("Service", name, "?", 32, "Kronodex.ini");
    };
    const int day = std::stoi(key("iDayOfMonth"));
    meter::MonthTable months;
    months.SetYear(std::stoi(key("iYear")));
    const int daysInMonth = months[std::stoi(key("iMonthIndex"))].days;
    const std::string expectedDay = std::to_string(day + 1 > daysInMonth ? 1 : day + 1);

    testsupport::Xvfb server("1024x768x24");  // room for the dialogs
    ASSERT_TRUE(server.running());
    apptest::MeterProcess meter(dir.path(), {},
                                {{"DISPLAY", server.displayName()}, {"QT_QPA_PLATFORM", "xcb"}});
    X11User user(server.displayName());
    ASSERT_TRUE(user.connected());

    xcb_window_t readout = 0;
    ASSERT_TRUE(apptest::waitFor(30, [&] {
        const auto found = user.windows(kTitle);
        readout = found.empty() ? 0 : found.front();
        return readout != 0;
    })) << meter.errors();

    // The main display: a second window of that title.
    xcb_window_t display = 0;
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        user.click(readout, 0.5, 0.3, 2);
        for (const xcb_window_t w : user.windows(kTitle)) {
            display = w != readout ? w : display;
        }
        return display != 0;
    })) << meter.errors();

    xcb_window_t setup = 0;
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        if (user.windows("Parameter Setup").empty()) {
            user.clickControl(display, 213, 161, 148 + 26, 67 + 7);  // "S&etup"
        }
        const auto found = user.windows("Parameter Setup");
        setup = found.empty() ? 0 : found.front();
        return setup != 0;
    })) << meter.errors();

    // A window just mapped may not take the pointer yet; an arrow pressed twice
    // would move the day twice, so give it a moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    user.clickControl(setup, 249, 230, 108, 34);  // the start day's right arrow
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    user.clickControl(setup, 249, 230, 166 + 38, 200 + 12);  // OK
    xcb_window_t question = 0;
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        const auto found = user.windows("Warning!");
        question = found.empty() ? 0 : found.front();
        return question != 0;
    })) << meter.errors();

    EXPECT_TRUE(apptest::waitFor(20,
                                 [&] {
                                     if (!user.windows("Warning!").empty()) {
                                         user.pressAlt(question, 'y');  // "&Yes"
                                     }
                                     return key("iDayOfMonth") == expectedDay &&
                                            user.windows("Parameter Setup").empty();
                                 }))
        << meter.errors() << " day " << key("iDayOfMonth");

    EXPECT_TRUE(apptest::waitFor(20, [&] {
        if (user.windows(kTitle).size() > 1) {
            user.clickControl(display, 213, 161, 148 + 26, 138 + 7);  // "M&inimize"
        }
        return user.windows(kTitle) == std::vector<xcb_window_t>{readout};
    })) << meter.errors();

    apptest::MeterProcess quit(dir.path(), {"quit"});
    EXPECT_EQ(meter.wait(20), 0) << meter.errors();
}

// Presses `press` until no window is titled `title`, at most every two seconds:
// a key given to a window that is closing would take the keyboard from the one
// that should get it back.
template <typename Press>
bool CloseWindow(X11User& user, const std::string& title, Press press) {
    auto last = std::chrono::steady_clock::now() - std::chrono::seconds(10);
    return apptest::waitFor(20, [&] {
        if (user.windows(title).empty()) {
            return true;
        }
        if (std::chrono::steady_clock::now() - last > std::chrono::seconds(2)) {
            last = std::chrono::steady_clock::now();
            press();
        }
        return false;
    });
}

// Without a window manager nobody hands the keyboard back when a dialog
// closes: the dialog that opened it must take it again, or its mnemonics are dead.
TEST(ControlPanelOnX11, TheKeyboardComesBackWhenADialogOrABoxCloses) {
    if (!testsupport::Xvfb::installed()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    testsupport::TempDir dir;
    testsupport::IsolatedHome home(dir.path());
    testsupport::writeFile(home.configDir() / "Kronodex.ini",
                           apptest::SettingsText(dir.path(), "CarrierDetect=1\nSeekAddress=0\n"));
    testsupport::Xvfb server("1024x768x24");
    ASSERT_TRUE(server.running());
    apptest::MeterProcess meter(dir.path(), {},
                                {{"DISPLAY", server.displayName()}, {"QT_QPA_PLATFORM", "xcb"}});
    X11User user(server.displayName());
    ASSERT_TRUE(user.connected());

    xcb_window_t readout = 0;
    ASSERT_TRUE(apptest::waitFor(30, [&] {
        const auto found = user.windows(kTitle);
        readout = found.empty() ? 0 : found.front();
        return readout != 0;
    })) << meter.errors();
    xcb_window_t display = 0;
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        user.click(readout, 0.5, 0.3, 2);
        for (const xcb_window_t w : user.windows(kTitle)) {
            display = w != readout ? w : display;
        }
        return display != 0;
    })) << meter.errors();

    xcb_window_t status = 0;
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        if (user.windows("Kronodex\xC2\xA9 Status").empty()) {
            user.pressAlt(display, 't');  // "S&tatus"
        }
        const auto found = user.windows("Kronodex\xC2\xA9 Status");
        status = found.empty() ? 0 : found.front();
        return status != 0;
    })) << meter.errors();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Its help, closed with "C&lose", hands the keyboard back to it.
    xcb_window_t help = 0;
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        if (user.windows("Kronodex\xC2\xA9 Help").empty()) {
            user.pressAlt(status, 'h');  // "&Help"
        }
        const auto found = user.windows("Kronodex\xC2\xA9 Help");
        help = found.empty() ? 0 : found.front();
        return help != 0;
    })) << meter.errors();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(CloseWindow(user, "Kronodex\xC2\xA9 Help", [&] { user.pressAlt(help, 'l'); }))
        << meter.errors();
    EXPECT_TRUE(apptest::waitFor(5, [&] { return user.focus() == status; }))
        << "the keyboard is at window " << user.focus() << ", Status is " << status;
    ASSERT_TRUE(CloseWindow(user, "Kronodex\xC2\xA9 Status", [&] { user.pressAlt(status, 'o'); }))
        << meter.errors();
    EXPECT_TRUE(apptest::waitFor(5, [&] { return user.focus() == display; }))
        << "the keyboard is at window " << user.focus() << ", the panel is " << display;

    // The same when the log viewer's question box is cancelled.
    xcb_window_t viewer = 0;
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        if (user.windows("Internet Daily Log").empty()) {
            user.pressAlt(display, 'r');  // "&Read Log"
        }
        const auto found = user.windows("Internet Daily Log");
        viewer = found.empty() ? 0 : found.front();
        return viewer != 0;
    })) << meter.errors();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    user.press(viewer, 'x');  // a change, so leaving asks whether to save it
    xcb_window_t question = 0;
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        if (user.windows("Warning").empty()) {
            user.pressAlt(viewer, 'o');
        }
        const auto found = user.windows("Warning");
        question = found.empty() ? 0 : found.front();
        return question != 0;
    })) << meter.errors();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Escape: Cancel, back to the text.
    ASSERT_TRUE(CloseWindow(user, "Warning", [&] { user.press(question, 0xff1b); }))
        << meter.errors();
    EXPECT_TRUE(apptest::waitFor(5, [&] { return user.focus() == viewer; }))
        << "the keyboard is at window " << user.focus() << ", the viewer is " << viewer;

    apptest::MeterProcess quit(dir.path(), {"quit"});
    EXPECT_EQ(meter.wait(20), 0) << meter.errors();
}

}  // namespace
