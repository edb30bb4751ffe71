// The built program on a private X server, driven with the keyboard and mouse as
// a user would: the readout opens the main display, "&Read Log" shows the log,
// typing and closing asks to save, and Yes writes the text area's bytes while
// keeping the LOGOFF the meter wrote meanwhile.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "tests/meter/app/meterprocess.h"
#include "tests/support/tempdir.h"
#include "tests/support/xvfb.h"

namespace {

constexpr const char* kDialerTitle = "Log Viewer Test Dialer";
constexpr const char* kLog =
    "LOGON  -> Sun Dec 03 19:59:12 1995\r\r\n"
    "LOGOFF -> Sun Dec 03 20:59:12 1995      (01:00:00)\r\n\r\r\n";

// A connection to the test's X server with the little a user's hands need.
class X11User {
public:
    explicit X11User(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {}
    ~X11User() { xcb_disconnect(c_); }
    bool connected() const { return !xcb_connection_has_error(c_); }

    // Mapped top-level windows whose UTF-8 title is `title` (any title when empty)
    // and that belong to process `pid` (any when 0).
    std::vector<xcb_window_t> windows(const std::string& title, pid_t pid = 0) {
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
            if (mapped && (title.empty() || property(children[i], "_NET_WM_NAME") == title) &&
                (pid == 0 || propertyNumber(children[i], "_NET_WM_PID") == pid)) {
                found.push_back(children[i]);
            }
        }
        std::free(tree);
        return found;
    }

    void doubleClick(xcb_window_t w) {
        auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
        auto* t = xcb_translate_coordinates_reply(
            c_, xcb_translate_coordinates(c_, w, root(), 0, 0), nullptr);
        if (g && t) {
            xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(),
                                static_cast<int16_t>(t->dst_x + g->width / 2),
                                static_cast<int16_t>(t->dst_y + g->height / 2), 0);
            for (int i = 0; i < 2; ++i) {
                xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
                xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            }
            xcb_flush(c_);
        }
        std::free(g);
        std::free(t);
    }

    // Gives `w` the keyboard and presses the keys (keysyms), the first held
    // while the others are pressed when `chord` is set.
    void keys(xcb_window_t w, const std::vector<xcb_keysym_t>& syms, bool chord = false) {
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
        std::vector<xcb_keycode_t> codes;
        for (const xcb_keysym_t sym : syms) {
            codes.push_back(keycode(sym));
        }
        if (chord) {
            xcb_test_fake_input(c_, XCB_KEY_PRESS, codes[0], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        for (std::size_t i = chord ? 1 : 0; i < codes.size(); ++i) {
            xcb_test_fake_input(c_, XCB_KEY_PRESS, codes[i], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(c_, XCB_KEY_RELEASE, codes[i], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        if (chord) {
            xcb_test_fake_input(c_, XCB_KEY_RELEASE, codes[0], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        xcb_flush(c_);
    }

private:
    xcb_window_t root() { return xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root; }

    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return a;
    }

    std::string property(xcb_window_t w, const char* name) {
        auto* reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, w, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        std::string value;
        if (reply) {
            value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
            std::free(reply);
        }
        return value;
    }

    long propertyNumber(xcb_window_t w, const char* name) {
        const std::string value = property(w, name);
        std::uint32_t number = 0;
        if (value.size() >= sizeof number) {
            std::memcpy(&number, value.data(), sizeof number);
        }
        return static_cast<long>(number);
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

constexpr xcb_keysym_t kAlt = 0xffe9, kTab = 0xff09, kReturn = 0xff0d;

// A process that shows one top-level window titled `title` until it is killed.
pid_t OpenWindowInAnotherProcess(const std::string& display, const std::string& title) {
    const pid_t child = ::fork();
    if (child != 0) {
        return child;
    }
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        ::_exit(1);
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(std::strlen(title.c_str())), title.c_str());
    xcb_map_window(c, w);
    xcb_flush(c);
    for (;;) {
        ::pause();
    }
}

TEST(LogViewerOnX11, ReadLogSavesTheTypedTextAndKeepsTheLogOffWrittenMeanwhile) {
    if (!testsupport::Xvfb::installed()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    testsupport::Xvfb server;
    ASSERT_TRUE(server.running());
    testsupport::TempDir dir;
    testsupport::IsolatedHome home(dir.path());
    testsupport::writeFile(
        home.configDir() / "Kronodex.ini",
        apptest::SettingsText(dir.path(), std::string("CarrierDetect=0\nSeekAddress=0\nTrigger=") +
                                              kDialerTitle + "\n"));
    testsupport::writeFile(dir.path() / "Kronodex.DAT", kLog);
    const auto log = [&] { return testsupport::readFile(dir.path() / "Kronodex.DAT"); };

    const pid_t dialer = OpenWindowInAnotherProcess(server.displayName(), kDialerTitle);
    apptest::MeterProcess meter(dir.path(), {},
                                {{"DISPLAY", server.displayName()}, {"QT_QPA_PLATFORM", "xcb"}});
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        return log().find("LOGON", std::strlen(kLog)) != std::string::npos;
    })) << meter.errors();
    X11User user(server.displayName());
    ASSERT_TRUE(user.connected());

    // The readout opens the main display; Alt+R presses "&Read Log".
    std::vector<xcb_window_t> readout;
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        readout = user.windows("", meter.pid());
        return readout.size() == 1;
    })) << meter.errors();
    std::vector<xcb_window_t> display;
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        user.doubleClick(readout.front());
        display = user.windows("Internet Tickwise\xC2\xA9", meter.pid());
        std::erase(display, readout.front());
        return !display.empty();
    })) << meter.errors();
    std::vector<xcb_window_t> viewer;
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        user.keys(display.front(), {kAlt, 'r'}, true);
        viewer = user.windows("Internet Daily Log", meter.pid());
        return !viewer.empty();
    })) << meter.errors();

    // Typed at the caret, which starts at the beginning of the log.
    const std::string atOpen = log();
    user.keys(viewer.front(), {'n', 'o', 't', 'e'});
    // The dialer goes away: the meter logs off while the viewer is open.
    ::kill(dialer, SIGKILL);
    ::waitpid(dialer, nullptr, 0);
    ASSERT_TRUE(apptest::waitFor(20, [&] { return log().size() > atOpen.size(); }));
    const std::string tail = log().substr(atOpen.size());
    ASSERT_EQ(tail.rfind("LOGOFF -> ", 0), 0u) << tail;

    // Tab to OK, press it: the question; Enter answers Yes.
    user.keys(viewer.front(), {kTab, kReturn});
    std::vector<xcb_window_t> question;
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        question = user.windows("Warning", meter.pid());
        return !question.empty();
    })) << meter.errors();
    user.keys(question.front(), {kReturn});
    ASSERT_TRUE(apptest::waitFor(20, [&] { return log().rfind("note", 0) == 0; })) << log();
    EXPECT_EQ(log(), "note" + atOpen + tail);

    apptest::MeterProcess quit(dir.path(), {"quit"});
    EXPECT_EQ(meter.wait(20), 0) << meter.errors();
}

}  // namespace
