#include "tests/support/x11driver.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xtest.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "tests/support/waitfor.h"

namespace testsupport {

// xcb_connect does not return null on failure but a connection in an error state, which
// connected() reports.
X11Driver::X11Driver(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {}

X11Driver::~X11Driver() {
    // Closing the connection also makes the server destroy the windows openWindow() created on it.
    xcb_disconnect(c_);
}

xcb_window_t X11Driver::root() {
    return xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
}

xcb_atom_t X11Driver::atom(const char* name) {
    // The 1 asks for an existing atom only: a name no client has interned yields XCB_ATOM_NONE,
    // which property() turns into an empty value.
    auto* reply = xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
}

std::string X11Driver::property(xcb_window_t w, xcb_atom_t name) {
    std::string value;
    if (name == XCB_ATOM_NONE) {
        return value;
    }
    // The length counts 32-bit units, so at most 1024 bytes of the value come back.
    auto* reply = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, w, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    if (reply) {
        value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
    }
    return value;
}

std::string X11Driver::property(xcb_window_t w, const char* name) {
    return property(w, atom(name));
}

long X11Driver::propertyNumber(xcb_window_t w, const char* name) {
    const std::string value = property(w, name);
    std::uint32_t number = 0;
    // A missing or short property gives 0. In windows(), a window without _NET_WM_PID therefore
    // matches no nonzero pid.
    if (value.size() >= sizeof number) {
        std::memcpy(&number, value.data(), sizeof number);
    }
    return static_cast<long>(number);
}

std::string X11Driver::title(xcb_window_t w) {
    const std::string utf8 = property(w, "_NET_WM_NAME");
    return utf8.empty() ? property(w, XCB_ATOM_WM_NAME) : utf8;
}

std::vector<xcb_window_t> X11Driver::mappedTopLevels() {
    std::vector<xcb_window_t> mapped;
    // The server lists children from bottom to top; window() and windowWithRole() rely on that
    // order.
    auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root()), nullptr);
    if (!tree) {
        return mapped;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        auto* attributes = xcb_get_window_attributes_reply(
            c_, xcb_get_window_attributes(c_, children[i]), nullptr);
        // A window can vanish between the two requests; its reply is then null and it is skipped.
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
            mapped.push_back(children[i]);
        }
        std::free(attributes);
    }
    std::free(tree);
    return mapped;
}

std::vector<xcb_window_t> X11Driver::windows(const std::string& wanted, pid_t pid) {
    std::vector<xcb_window_t> found;
    for (const xcb_window_t w : mappedTopLevels()) {
        if ((wanted.empty() || title(w) == wanted) &&
            (pid == 0 || propertyNumber(w, "_NET_WM_PID") == pid)) {
            found.push_back(w);
        }
    }
    return found;
}

xcb_window_t X11Driver::window(const std::string& wanted) {
    const auto found = windows(wanted);
    return found.empty() ? 0 : found.front();
}

xcb_window_t X11Driver::windowWithRole(const std::string& role) {
    const auto mapped = mappedTopLevels();
    // The last child is the topmost: a box above its dialog wins.
    for (auto w = mapped.rbegin(); w != mapped.rend(); ++w) {
        if (property(*w, "WM_WINDOW_ROLE") == role) {
            return *w;
        }
    }
    return 0;
}

// Only queues the event; the caller flushes. XCB_CURRENT_TIME means no delay here, and the root
// and position matter only for motion, which clickAt() sends itself.
void X11Driver::fake(std::uint8_t type, std::uint8_t detail) {
    xcb_test_fake_input(c_, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

void X11Driver::click(xcb_window_t w, double fx, double fy, int times, std::uint8_t button) {
    auto* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
    if (geometry) {
        // Fractions become pixels here: 0.5 of a window 200 wide gives x = 100.
        clickAt(w, static_cast<int>(fx * geometry->width), static_cast<int>(fy * geometry->height),
                times, button);
    }
    std::free(geometry);
}

bool X11Driver::openMenu(xcb_window_t w, pid_t pid, double fx, double fy, std::uint8_t button) {
    // The list must be taken before the click, or a quickly opened menu would count as already
    // there.
    const std::vector<xcb_window_t> before = windows("", pid);
    click(w, fx, fy, 1, button);
    return waitFor(2, [&] {
        for (const xcb_window_t each : windows("", pid)) {
            if (std::find(before.begin(), before.end(), each) == before.end()) {
                return true;
            }
        }
        return false;
    });
}

void X11Driver::clickAt(xcb_window_t w, int x, int y, int times, std::uint8_t button) {
    // Translating the window's own (0, 0) gives its place on the root. With an origin of (300,
    // 50), point (100, 20) is clicked at (400, 70). A window that is gone gives no reply, and no
    // click is sent.
    auto* origin = xcb_translate_coordinates_reply(
        c_, xcb_translate_coordinates(c_, w, root(), 0, 0), nullptr);
    if (origin) {
        // Detail 0 makes the motion absolute. It precedes the buttons because they act wherever
        // the pointer is.
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(),
                            static_cast<std::int16_t>(origin->dst_x + x),
                            static_cast<std::int16_t>(origin->dst_y + y), 0);
        for (int n = 0; n < times; ++n) {
            fake(XCB_BUTTON_PRESS, button);
            fake(XCB_BUTTON_RELEASE, button);
        }
        xcb_flush(c_);
    }
    std::free(origin);
}

std::optional<PixelRectangle> X11Driver::controlRectangle(
    xcb_window_t dialog, const platform::DialogTemplate& dialogTemplate, int id) {
    // If the window gives no geometry, the result is empty without the expectation below being
    // checked.
    auto* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, dialog), nullptr);
    std::optional<PixelRectangle> found;
    if (geometry) {
        found = ControlPixels(dialogTemplate, id, geometry->width, geometry->height);
        // A template and a window that do not go together are the test's fault.
        EXPECT_TRUE(found) << "no control " << id << " of " << dialogTemplate.name
                           << " in a window " << geometry->width << "x" << geometry->height;
    }
    std::free(geometry);
    return found;
}

bool X11Driver::clickControl(xcb_window_t dialog, const platform::DialogTemplate& dialogTemplate,
                             int id, double fx, double fy) {
    const auto control = controlRectangle(dialog, dialogTemplate, id);
    if (control) {
        // The control's corner plus a fraction of its size: x 40 and width 60 with fx 0.5 gives
        // 70, relative to the dialog.
        clickAt(dialog, control->x + static_cast<int>(fx * control->width),
                control->y + static_cast<int>(fy * control->height), 1, 1);
    }
    return control.has_value();
}

void X11Driver::focus(xcb_window_t w) {
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
    xcb_flush(c_);
}

xcb_window_t X11Driver::focusedWindow() {
    auto* reply = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
    const xcb_window_t w = reply ? reply->focus : xcb_window_t{XCB_NONE};
    std::free(reply);
    return w;
}

bool X11Driver::waitForKeyboard(xcb_window_t w) {
    return waitFor(20, [&] { return focusedWindow() == w; });
}

xcb_window_t X11Driver::openBy(const std::string& title, const std::function<void()>& press) {
    // Starting ten seconds in the past lets the first check press at once instead of waiting out
    // the two-second gap.
    auto last = std::chrono::steady_clock::now() - std::chrono::seconds(10);
    xcb_window_t opened = 0;
    waitFor(20, [&] {
        // The look-up comes before the press, so a window already open with this title is taken
        // without pressing.
        opened = window(title);
        if (opened == 0 && std::chrono::steady_clock::now() - last > std::chrono::seconds(2)) {
            last = std::chrono::steady_clock::now();
            press();
        }
        return opened != 0;
    });
    // The keyboard wait has its own 20 seconds, on top of those spent waiting for the window.
    return opened != 0 && waitForKeyboard(opened) ? opened : 0;
}

void X11Driver::typeKey(xcb_keysym_t sym) {
    const xcb_keycode_t code = keycode(sym);
    fake(XCB_KEY_PRESS, code);
    fake(XCB_KEY_RELEASE, code);
    xcb_flush(c_);
}

void X11Driver::keys(xcb_window_t w, const std::vector<xcb_keysym_t>& syms, bool chord) {
    // The keycodes first: their look-ups wait for the server, and the focus
    // then goes with the keys in one flush.
    std::vector<xcb_keycode_t> codes;
    for (const xcb_keysym_t sym : syms) {
        codes.push_back(keycode(sym));
    }
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
    if (chord && !codes.empty()) {
        fake(XCB_KEY_PRESS, codes.front());
    }
    // In a chord the first key is already down, so the loop starts at 1. For Alt and F the events
    // are Alt down, F down, F up, Alt up; without `chord` each key is released before the next.
    for (std::size_t i = chord ? 1 : 0; i < codes.size(); ++i) {
        fake(XCB_KEY_PRESS, codes[i]);
        fake(XCB_KEY_RELEASE, codes[i]);
    }
    if (chord && !codes.empty()) {
        fake(XCB_KEY_RELEASE, codes.front());
    }
    xcb_flush(c_);
}

xcb_keycode_t X11Driver::keycode(xcb_keysym_t sym) {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    // Both ends of the range count: keycodes 8 to 255 make 248 rows.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* map = xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr);
    xcb_keycode_t code = 0;
    if (map) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        for (int k = 0; k < count && !code; ++k) {
            for (int j = 0; j < map->keysyms_per_keycode && !code; ++j) {
                // The map is one flat array with a row for each keycode. With 7 keysyms in a row
                // and a lowest keycode of 8, index 212 is row 30, column 2, which gives keycode
                // 38. The column is not returned, so any modifier it needs is up to the caller.
                if (syms[k * map->keysyms_per_keycode + j] == sym) {
                    code = static_cast<xcb_keycode_t>(setup->min_keycode + k);
                }
            }
        }
        std::free(map);
    }
    return code;
}

namespace {

// Maps a 200 x 100 top-level window named `title` on the first screen.
xcb_window_t mapTitledWindow(xcb_connection_t* c, const std::string& title) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    // Only WM_NAME is set, so title() reaches this text through its fallback.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(title.size()), title.c_str());
    xcb_map_window(c, w);
    // Without the flush the requests could stay in the client's buffer and the window would not
    // appear.
    xcb_flush(c);
    return w;
}

}  // namespace

xcb_window_t X11Driver::openWindow(const std::string& title) {
    return mapTitledWindow(c_, title);
}

pid_t OpenWindowInAnotherProcess(const std::string& display, const std::string& title) {
    // The parent gets the child's pid, or -1 when the fork failed. Ending and reaping the child is
    // the caller's task.
    const pid_t child = ::fork();
    if (child != 0) {
        return child;
    }
    // The child opens a connection of its own, as sharing the parent's socket would mix the two
    // request streams.
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        ::_exit(1);
    }
    mapTitledWindow(c, title);
    // The window lasts as long as this connection, so the child must stay alive; pause() returns
    // after a handled signal, hence the loop.
    for (;;) {
        ::pause();
    }
}

}  // namespace testsupport
