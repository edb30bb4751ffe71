// The built program's readout on a private X server: pinned to every workspace,
// and the same X window while Status takes it off the top and puts it back.
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/meter/app/meterprocess.h"
#include "tests/support/tempdir.h"
#include "tests/support/x11driver.h"
#include "tests/support/xvfb.h"

namespace {

constexpr const char* kTitle = "Internet Tickwise\xC2\xA9";

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// What a window manager would hear: the _NET_WM_STATE requests clients send to
// the root window (any client may listen for them with StructureNotify).
class WindowManagerEar {
public:
    explicit WindowManagerEar(const std::string& display)
        : c_(xcb_connect(display.c_str(), nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        state_ = atom("_NET_WM_STATE");
        above_ = atom("_NET_WM_STATE_ABOVE");
    }
    ~WindowManagerEar() { xcb_disconnect(c_); }

    xcb_atom_t atom(const char* name) {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(
                c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                nullptr),
            &std::free);
        return reply ? reply->atom : 0;
    }
    // The atoms of a property of type ATOM or CARDINAL.
    std::vector<std::uint32_t> numbers(xcb_window_t w, const char* name) {
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, w, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
                nullptr),
            &std::free);
        std::vector<std::uint32_t> out;
        if (reply && reply->format == 32) {
            const auto* data =
                static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
            out.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
        }
        return out;
    }
    // The requests to add (+) or remove (-) ABOVE for `w` heard so far, in order.
    std::string aboveRequests(xcb_window_t w) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                const auto* m = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (m->window == w && m->type == state_ && m->data.data32[1] == above_) {
                    heard_ += m->data.data32[0] == 1 ? '+' : '-';
                }
            }
            std::free(event);
        }
        return heard_;
    }

private:
    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    xcb_atom_t state_ = 0, above_ = 0;
    std::string heard_;
};

TEST(ReadoutOnX11, OnEveryWorkspaceAndOneWindowWhileStatusOpensAndCloses) {
    if (!testsupport::Xvfb::installed()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    testsupport::TempDir dir;
    testsupport::IsolatedHome home(dir.path());
    testsupport::writeFile(home.configDir() / "Kronodex.ini",
                           apptest::SettingsText(dir.path(), "StayOnTop=1\nSeekAddress=0\n"));
    testsupport::Xvfb server("1024x768x24");
    ASSERT_TRUE(server.running());
    WindowManagerEar ear(server.displayName());
    apptest::MeterProcess meter(dir.path(), {},
                                {{"DISPLAY", server.displayName()}, {"QT_QPA_PLATFORM", "xcb"}});
    testsupport::X11Driver user(server.displayName());
    ASSERT_TRUE(user.connected());
    xcb_window_t readout = 0;
    ASSERT_TRUE(apptest::waitFor(30, [&] {
        readout = user.window(kTitle);
        return readout != 0;
    })) << meter.errors();

    EXPECT_EQ(ear.numbers(readout, "_NET_WM_DESKTOP"), std::vector<std::uint32_t>{0xFFFFFFFF});
    const auto states = ear.numbers(readout, "_NET_WM_STATE");
    EXPECT_NE(std::find(states.begin(), states.end(), ear.atom("_NET_WM_STATE_STICKY")),
              states.end());
    EXPECT_NE(std::find(states.begin(), states.end(), ear.atom("_NET_WM_STATE_ABOVE")),
              states.end())
        << "StayOnTop=1 puts it on top from the start";

    // Qt's own request as it made the window; what follows is the meter's.
    const std::string made = ear.aboveRequests(readout);
    // Right button, then the menu's "S&tatus...".
    xcb_window_t status = 0;
    ASSERT_TRUE(apptest::waitFor(20, [&] {
        if (user.windows("Kronodex\xC2\xA9 Status").empty()) {
            user.click(readout, 0.5, 0.3, 1, 3);
            user.typeKey('t');
        }
        status = user.window("Kronodex\xC2\xA9 Status");
        return status != 0;
    })) << meter.errors();
    EXPECT_TRUE(apptest::waitFor(10, [&] { return ear.aboveRequests(readout) == made + "-"; }))
        << ear.aboveRequests(readout);
    EXPECT_EQ(user.windows(kTitle), std::vector<xcb_window_t>{readout});

    ASSERT_TRUE(apptest::waitFor(20, [&] {
        if (!user.windows("Kronodex\xC2\xA9 Status").empty()) {
            user.clickControl(status, 183, 208, 76 + 23, 10 + 9);  // OK
        }
        return user.windows("Kronodex\xC2\xA9 Status").empty();
    })) << meter.errors();
    EXPECT_TRUE(apptest::waitFor(10, [&] { return ear.aboveRequests(readout) == made + "-+"; }))
        << ear.aboveRequests(readout);
    EXPECT_EQ(user.windows(kTitle), std::vector<xcb_window_t>{readout});

    apptest::MeterProcess quit(dir.path(), {"quit"});
    EXPECT_EQ(meter.wait(20), 0) << meter.errors();
}

}  // namespace
