/*
 * Tries the search for window titles against a private X server. The fixture starts the server and
 * a second connection that creates, names and destroys windows, while the searching object under
 * test keeps a connection of its own. The two connections are not ordered with each other, so a
 * test syncs the client after its changes and before it searches. Some tests imitate a window
 * manager by writing its properties on the root window, and others take the server away or give no
 * usable display.
 */
#include "platform/x11/x11windows.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "tests/support/xvfb.h"

using platform::X11Windows;
using testsupport::Xvfb;

namespace {

// A second client on the display that makes windows, as a dialer would.
class Client {
public:
    // New windows without a parent go under the root of the first screen, whichever screen the
    // display name chose.
    explicit Client(const std::string& display) : xcb_(xcb_connect(display.c_str(), nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(xcb_)).data->root;
    }
    ~Client() { xcb_disconnect(xcb_); }
    bool ok() const { return !xcb_connection_has_error(xcb_); }

    // Creates the window and maps it. The requests may still wait in the connection's buffer on
    // return, so sync has to follow before another client can rely on the window.
    xcb_window_t window(xcb_window_t parent = XCB_NONE) {
        const xcb_window_t w = xcb_generate_id(xcb_);
        xcb_create_window(xcb_, XCB_COPY_FROM_PARENT, w, parent ? parent : root_, 0, 0, 50, 50, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(xcb_, w);
        return w;
    }
    // Format 8 makes the length a count of bytes. The type atom matters as much as the property,
    // as it tells a reader which encoding the bytes have.
    void setText(xcb_window_t w, const char* property, const char* type, const std::string& text) {
        xcb_change_property(xcb_, XCB_PROP_MODE_REPLACE, w, atom(property), atom(type), 8,
                            static_cast<std::uint32_t>(text.size()), text.data());
    }
    // Format 32 makes the length a count of windows, not bytes. The list replaces the former one.
    void setWindows(xcb_window_t w, const char* property, const std::vector<xcb_window_t>& list) {
        xcb_change_property(xcb_, XCB_PROP_MODE_REPLACE, w, atom(property), XCB_ATOM_WINDOW, 32,
                            static_cast<std::uint32_t>(list.size()), list.data());
    }
    void destroy(xcb_window_t w) { xcb_destroy_window(xcb_, w); }
    // Waits until the server has done everything asked so far.
    void sync() { std::free(xcb_get_input_focus_reply(xcb_, xcb_get_input_focus(xcb_), nullptr)); }
    xcb_window_t root() const { return root_; }

private:
    // Passing 0 lets the server create an atom it does not know yet, so the tests may name
    // properties nobody has used before. The reply is allocated by xcb and must be freed here; a
    // failed request gives XCB_NONE.
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            xcb_, xcb_intern_atom(xcb_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t a = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return a;
    }

    xcb_connection_t* xcb_;
    xcb_window_t root_ = XCB_NONE;
};

// Saves and restores environment variables around a test.
class ScopedEnv {
public:
    // A null value removes the variable, while an empty string sets it to nothing; the tests tell
    // these two apart. Only the pointer to the name is kept, so the name must outlive the object,
    // as a literal does.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // A variable that was not set before is removed again rather than left empty.
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Gives each test a fresh server and a client connected to it. The client is declared after the
// server and so is destroyed first, which closes its connection while the server is still there.
class X11 : public testing::Test {
protected:
    void SetUp() override {
        if (!Xvfb::installed()) {
            // Returns from SetUp, and the test body is then not run, so the empty optionals are
            // never used.
            GTEST_SKIP() << Xvfb::kProgram << " is not installed";
        }
        server.emplace();
        ASSERT_TRUE(server->running());
        client.emplace(server->displayName());
        ASSERT_TRUE(client->ok());
    }
    std::optional<Xvfb> server;
    std::optional<Client> client;
};

TEST_F(X11, FindsWindowsByTitleWithoutAWindowManager) {
    X11Windows windows(server->displayName());
    const xcb_window_t modern = client->window();
    client->setText(modern, "_NET_WM_NAME", "UTF8_STRING", "Dial-Up \xC2\xA9");
    // A window with both names must be known by the newer property alone, which is checked below
    // by searching for the old one in vain.
    client->setText(modern, "WM_NAME", "STRING", "ignored old name");
    const xcb_window_t old = client->window();
    // Text of type STRING is Latin-1, so the single byte E9 has to come out as the two UTF-8 bytes
    // C3 A9.
    client->setText(old, "WM_NAME", "STRING", "Caf\xE9");
    // The frame gets no name, so the search must look inside it to find the titled child.
    const xcb_window_t frame = client->window();  // a frame of a non-EWMH window manager
    const xcb_window_t framed = client->window(frame);
    client->setText(framed, "WM_NAME", "STRING", "Framed dialer");
    client->window();  // an unnamed window is no title
    // The searching object has its own connection, and without this wait it could ask before the
    // server has handled the requests above.
    client->sync();

    EXPECT_TRUE(windows.available());
    EXPECT_EQ(windows.statusText(), "");
    EXPECT_EQ(windows.titles(),
              (std::vector<std::string>{"Dial-Up \xC2\xA9", "Caf\xC3\xA9", "Framed dialer"}));
    EXPECT_TRUE(windows.findWindow("Dial-Up \xC2\xA9"));
    EXPECT_TRUE(windows.findWindow("Caf\xC3\xA9"));
    EXPECT_TRUE(windows.findWindow("Framed dialer"));
    EXPECT_FALSE(windows.findWindow("Dial-Up")) << "titles match exactly";
    EXPECT_FALSE(windows.findWindow("ignored old name"));
    // An empty title must match nothing, although an unnamed window exists.
    EXPECT_FALSE(windows.findWindow(""));

    client->destroy(modern);
    // Destroying a window destroys its children too, so the framed dialer goes without a request
    // of its own.
    client->destroy(frame);
    client->sync();
    EXPECT_FALSE(windows.findWindow("Dial-Up \xC2\xA9"));
    EXPECT_FALSE(windows.findWindow("Framed dialer"));
    EXPECT_TRUE(windows.findWindow("Caf\xC3\xA9"));
}

// A search while nothing changed asks the server nothing; every change that can
// alter the titles is seen at the next search.
TEST_F(X11, ChangesAfterASearchAreSeenAtTheNextOne) {
    X11Windows windows(server->displayName());
    const xcb_window_t dialer = client->window();
    client->setText(dialer, "WM_NAME", "STRING", "Before");
    const xcb_window_t frame = client->window();
    client->sync();
    // Syncs first, so that each search comes after the server has carried out the client's latest
    // changes.
    const auto titlesNow = [&] {
        client->sync();
        return windows.titles();
    };
    EXPECT_EQ(titlesNow(), std::vector<std::string>{"Before"});
    EXPECT_EQ(titlesNow(), std::vector<std::string>{"Before"});

    // The window keeps its old WM_NAME, but the newly added property outranks it, so the title
    // changes from Before to After.
    client->setText(dialer, "_NET_WM_NAME", "UTF8_STRING", "After");
    EXPECT_EQ(titlesNow(), std::vector<std::string>{"After"}) << "a window renamed";
    client->setText(client->window(frame), "WM_NAME", "STRING", "Inner");
    EXPECT_EQ(titlesNow(), (std::vector<std::string>{"After", "Inner"})) << "a frame's new child";
    // Once the frame has a name, that name stands for the whole subtree: Inner disappears from the
    // list although its window still exists.
    client->setText(frame, "WM_NAME", "STRING", "Frame");
    EXPECT_EQ(titlesNow(), (std::vector<std::string>{"After", "Frame"})) << "a frame named";
    client->setText(client->window(), "WM_NAME", "STRING", "New");
    EXPECT_EQ(titlesNow(), (std::vector<std::string>{"After", "Frame", "New"}));
    client->destroy(dialer);
    client->sync();
    // Takes the notice of the destroyed window off the connection before the next search. The
    // search must still know of the change instead of answering with the titles found earlier.
    windows.takePendingEvents();  // read between searches, the change is kept
    EXPECT_EQ(titlesNow(), (std::vector<std::string>{"Frame", "New"})) << "a window gone";

    // A window manager announces itself with a window that names itself in this property and is
    // named by the root as well. Both are written here, followed by the list of managed windows.
    const xcb_window_t check = client->window();
    client->setWindows(check, "_NET_SUPPORTING_WM_CHECK", {check});
    client->setWindows(client->root(), "_NET_SUPPORTING_WM_CHECK", {check});
    // With a manager present its list decides, so New drops out although its window is still
    // mapped.
    client->setWindows(client->root(), "_NET_CLIENT_LIST", {frame});
    EXPECT_EQ(titlesNow(), std::vector<std::string>{"Frame"}) << "a window manager came";
    const xcb_window_t listed = client->window();
    client->setText(listed, "_NET_WM_NAME", "UTF8_STRING", "Listed");
    client->setWindows(client->root(), "_NET_CLIENT_LIST", {frame, listed});
    EXPECT_EQ(titlesNow(), (std::vector<std::string>{"Frame", "Listed"}));
    // The list itself stays as it was, so this change can be noticed only through the listed
    // window's own property.
    client->setText(listed, "_NET_WM_NAME", "UTF8_STRING", "Relisted");
    EXPECT_EQ(titlesNow(), (std::vector<std::string>{"Frame", "Relisted"}));
}

TEST_F(X11, UsesTheClientListOfALiveWindowManagerOnly) {
    X11Windows windows(server->displayName());
    const xcb_window_t listed = client->window();
    client->setText(listed, "_NET_WM_NAME", "UTF8_STRING", "Listed");
    const xcb_window_t unlisted = client->window();
    client->setText(unlisted, "WM_NAME", "STRING", "Not listed");
    const xcb_window_t check = client->window();
    client->setWindows(check, "_NET_SUPPORTING_WM_CHECK", {check});
    client->setWindows(client->root(), "_NET_SUPPORTING_WM_CHECK", {check});
    client->setWindows(client->root(), "_NET_CLIENT_LIST", {listed});
    client->sync();
    EXPECT_EQ(windows.titles(), std::vector<std::string>{"Listed"});

    // The root still names the destroyed window, so the property alone does not prove that a
    // manager is running. With the window gone the search must go back to looking through all
    // windows, which brings in the unlisted one.
    client->destroy(check);  // the window manager has gone, its list stays behind
    client->sync();
    EXPECT_EQ(windows.titles(), (std::vector<std::string>{"Listed", "Not listed"}));
}

TEST_F(X11, SurvivesTheServerGoingAwayAndReconnects) {
    // Without a name of its own the face reads DISPLAY at every connection, so
    // the next server may take whichever display is free.
    ScopedEnv display("DISPLAY", server->displayName().c_str());
    X11Windows windows;
    client->setText(client->window(), "WM_NAME", "STRING", "Dialer");
    client->sync();
    // Makes sure that the object has a working connection, so that what follows is the loss of one
    // and not a first failure to connect.
    ASSERT_TRUE(windows.findWindow("Dialer"));

    // Meanwhile DISPLAY names no display at all, so that no other server can
    // take our display's place between the two.
    ::setenv("DISPLAY", "/nonexistent/kronodex-test-display", 1);
    // The client is closed before its server stops, so only the searching object is left to see
    // its connection break.
    client.reset();
    server->stop();
    // The search must report failure in an ordinary way when the server is gone: nothing found,
    // not available, and a reason in the status text.
    EXPECT_FALSE(windows.findWindow("Dialer"));
    EXPECT_FALSE(windows.available());
    EXPECT_NE(windows.statusText(), "");
    EXPECT_TRUE(windows.titles().empty());

    // Replaces the stopped server with a new one, which may have another display name. The same
    // searching object must then find the new window by itself and clear its status text.
    server.emplace();
    ASSERT_TRUE(server->running());
    ::setenv("DISPLAY", server->displayName().c_str(), 1);
    client.emplace(server->displayName());
    client->setText(client->window(), "WM_NAME", "STRING", "Dialer again");
    client->sync();
    EXPECT_TRUE(windows.findWindow("Dialer again"));
    EXPECT_TRUE(windows.available());
    EXPECT_EQ(windows.statusText(), "");
}

// Each case sets the two display variables and names a piece of text that the reason must contain.
// An empty DISPLAY counts as unset, and a Wayland session without DISPLAY gets a reason of its
// own. A display that cannot be reached must be named in the text.
TEST(X11WithoutDisplay, FindsNothingAndSaysWhy) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* mentions;
    };
    const Case cases[] = {
        {nullptr, nullptr, "DISPLAY is not set"},
        {"", nullptr, "DISPLAY is not set"},
        {nullptr, "wayland-0", "Wayland"},
        {":64999", nullptr, ":64999"},
    };
    for (const Case& c : cases) {
        // The variables are set before the object is made and restored after it is destroyed at
        // the end of each round, so no case affects the next.
        ScopedEnv display("DISPLAY", c.display);
        ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
        X11Windows windows;
        EXPECT_FALSE(windows.findWindow("anything"));
        EXPECT_TRUE(windows.titles().empty());
        EXPECT_FALSE(windows.available());
        EXPECT_NE(windows.statusText().find(c.mentions), std::string::npos) << windows.statusText();
    }
}

}  // namespace
