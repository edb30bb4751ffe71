#include "platform/x11/x11windows.h"

#include <pthread.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>
#include <csignal>
#include <cstdlib>
#include <ctime>

namespace platform {

namespace {

// Writing to a server that went away raises SIGPIPE, which would end the
// program; it is held back while xcb talks and a pending one is swallowed.
class SigpipeGuard {
public:
    SigpipeGuard() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &old_);
    }
    ~SigpipeGuard() {
        if (!alreadyPending_) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec none{0, 0};
            while (sigtimedwait(&pipe, nullptr, &none) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t old_{};
    bool alreadyPending_ = false;
};

std::string latin1ToUtf8(const char* data, std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A property's text up to its first NUL (some programs store one at the end).
std::size_t textLength(const char* data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (data[i] == '\0') {
            return i;
        }
    }
    return length;
}

}  // namespace

struct X11Windows::Connection {
    xcb_connection_t* xcb = nullptr;
    xcb_ewmh_connection_t ewmh{};
    bool ewmhReady = false;
    int screen = 0;
    xcb_window_t root = XCB_NONE;

    ~Connection() {
        if (ewmhReady) {
            xcb_ewmh_connection_wipe(&ewmh);
        }
        if (xcb) {
            xcb_disconnect(xcb);
        }
    }
};

X11Windows::X11Windows(std::string displayName) : displayName_(std::move(displayName)) {}

X11Windows::~X11Windows() = default;

bool X11Windows::connect() const {
    if (connection_ && !xcb_connection_has_error(connection_->xcb)) {
        return true;
    }
    connection_.reset();
    const char* name = displayName_.empty() ? std::getenv("DISPLAY") : displayName_.c_str();
    if (!name || !*name) {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        status_ = wayland && *wayland
                      ? "Wayland session without X11 (DISPLAY is not set): trigger windows "
                        "cannot be seen."
                      : "No X display (DISPLAY is not set): trigger windows cannot be seen.";
        return false;
    }
    auto connection = std::make_unique<Connection>();
    connection->xcb = xcb_connect(name, &connection->screen);
    if (xcb_connection_has_error(connection->xcb)) {
        status_ = std::string("Cannot connect to the X display ") + name +
                  ": trigger windows cannot be seen.";
        return false;
    }
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(connection->xcb, &connection->ewmh);
    connection->ewmhReady = xcb_ewmh_init_atoms_replies(&connection->ewmh, cookies, nullptr) != 0;
    if (!connection->ewmhReady || connection->screen < 0 ||
        connection->screen >= connection->ewmh.nb_screens) {
        status_ = std::string("The X display ") + name +
                  " did not answer: trigger windows cannot be seen.";
        return false;
    }
    connection->root = connection->ewmh.screens[connection->screen]->root;
    connection_ = std::move(connection);
    status_.clear();
    return true;
}

bool X11Windows::available() const {
    SigpipeGuard guard;
    return connect();
}

std::string X11Windows::statusText() const {
    return status_;
}

bool X11Windows::findWindow(const std::string& title) {
    for (const std::string& each : titles()) {
        if (each == title) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> X11Windows::titles() {
    SigpipeGuard guard;
    if (!connect()) {
        return {};
    }
    std::vector<std::string> result;
    if (const auto clients = clientList()) {
        for (auto& name : namesOf(*clients)) {
            if (name) {
                result.push_back(std::move(*name));
            }
        }
    } else {
        result = treeTitles();
    }
    // Nothing asks for events, but drop any so the queue cannot grow for months.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_->xcb)) {
        std::free(event);
    }
    if (xcb_connection_has_error(connection_->xcb)) {
        connection_.reset();
        status_ = "The X display went away: trigger windows cannot be seen.";
        return {};
    }
    return result;
}

// The EWMH client list, when a live window manager keeps one: the root's
// _NET_SUPPORTING_WM_CHECK names a window that names itself. A list left behind
// by a window manager that has gone does not count.
std::optional<std::vector<std::uint32_t>> X11Windows::clientList() const {
    xcb_ewmh_connection_t* ewmh = &connection_->ewmh;
    const auto checkCookie = xcb_ewmh_get_supporting_wm_check(ewmh, connection_->root);
    const auto listCookie = xcb_ewmh_get_client_list(ewmh, connection_->screen);
    xcb_window_t wm = XCB_NONE;
    xcb_generic_error_t* error = nullptr;
    const bool haveCheck =
        xcb_ewmh_get_supporting_wm_check_reply(ewmh, checkCookie, &wm, &error) != 0;
    std::free(error);
    error = nullptr;
    xcb_ewmh_get_windows_reply_t list{};
    const bool haveList = xcb_ewmh_get_client_list_reply(ewmh, listCookie, &list, &error) != 0;
    std::free(error);
    error = nullptr;
    bool live = false;
    if (haveCheck && haveList) {
        xcb_window_t self = XCB_NONE;
        const auto selfCookie = xcb_ewmh_get_supporting_wm_check(ewmh, wm);
        live = xcb_ewmh_get_supporting_wm_check_reply(ewmh, selfCookie, &self, &error) != 0 &&
               self == wm;
        std::free(error);
    }
    std::optional<std::vector<std::uint32_t>> windows;
    if (live) {
        windows.emplace(list.windows, list.windows + list.windows_len);
    }
    if (haveList) {
        xcb_ewmh_get_windows_reply_wipe(&list);
    }
    return windows;
}

// Titles of the root's children; an unnamed child may be a frame of a window
// manager without EWMH, whose named children stand in its place.
std::vector<std::string> X11Windows::treeTitles() const {
    xcb_connection_t* xcb = connection_->xcb;
    auto childrenOf = [xcb](const std::vector<xcb_query_tree_cookie_t>& cookies) {
        std::vector<std::vector<std::uint32_t>> lists;
        for (const auto& cookie : cookies) {
            xcb_generic_error_t* error = nullptr;
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(xcb, cookie, &error);
            std::free(error);
            std::vector<std::uint32_t> children;
            if (tree) {
                const xcb_window_t* first = xcb_query_tree_children(tree);
                children.assign(first, first + xcb_query_tree_children_length(tree));
                std::free(tree);
            }
            lists.push_back(std::move(children));
        }
        return lists;
    };
    const std::vector<std::uint32_t> top =
        childrenOf({xcb_query_tree(xcb, connection_->root)}).front();
    std::vector<std::optional<std::string>> names = namesOf(top);

    std::vector<xcb_query_tree_cookie_t> frameCookies;
    for (std::size_t i = 0; i < top.size(); ++i) {
        if (!names[i]) {
            frameCookies.push_back(xcb_query_tree(xcb, top[i]));
        }
    }
    const auto frameChildren = childrenOf(frameCookies);
    std::vector<std::uint32_t> inner;
    for (const auto& children : frameChildren) {
        inner.insert(inner.end(), children.begin(), children.end());
    }
    std::vector<std::optional<std::string>> innerNames = namesOf(inner);

    std::vector<std::string> result;
    std::size_t frame = 0, next = 0;
    for (std::size_t i = 0; i < top.size(); ++i) {
        if (names[i]) {
            result.push_back(std::move(*names[i]));
            continue;
        }
        for (std::size_t k = 0; k < frameChildren[frame].size(); ++k, ++next) {
            if (innerNames[next]) {
                result.push_back(std::move(*innerNames[next]));
            }
        }
        ++frame;
    }
    return result;
}

// Each window's title, asking for all at once: _NET_WM_NAME, then WM_NAME for
// the windows without it. nullopt for a window with neither (or one that is gone).
std::vector<std::optional<std::string>> X11Windows::namesOf(
    const std::vector<std::uint32_t>& windows) const {
    xcb_ewmh_connection_t* ewmh = &connection_->ewmh;
    xcb_connection_t* xcb = connection_->xcb;
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (const std::uint32_t window : windows) {
        cookies.push_back(xcb_ewmh_get_wm_name(ewmh, window));
    }
    std::vector<std::optional<std::string>> names(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        xcb_ewmh_get_utf8_strings_reply_t reply{};
        xcb_generic_error_t* error = nullptr;
        if (xcb_ewmh_get_wm_name_reply(ewmh, cookies[i], &reply, &error)) {
            const std::size_t length = textLength(reply.strings, reply.strings_len);
            if (length > 0) {
                names[i] = std::string(reply.strings, length);
            }
            xcb_ewmh_get_utf8_strings_reply_wipe(&reply);
        }
        std::free(error);
    }
    cookies.clear();
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (!names[i]) {
            cookies.push_back(xcb_icccm_get_wm_name(xcb, windows[i]));
        }
    }
    std::size_t next = 0;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (names[i]) {
            continue;
        }
        xcb_icccm_get_text_property_reply_t reply{};
        xcb_generic_error_t* error = nullptr;
        if (xcb_icccm_get_wm_name_reply(xcb, cookies[next++], &reply, &error)) {
            const std::size_t length = textLength(reply.name, reply.name_len);
            if (length > 0) {
                // STRING is Latin-1; UTF8_STRING (and ASCII compound text) pass as they are.
                names[i] = reply.encoding == XCB_ATOM_STRING ? latin1ToUtf8(reply.name, length)
                                                             : std::string(reply.name, length);
            }
            xcb_icccm_get_text_property_reply_wipe(&reply);
        }
        std::free(error);
    }
    return names;
}

}  // namespace platform
