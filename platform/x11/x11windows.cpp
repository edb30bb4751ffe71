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
    // Nothing to guard when the program ignores SIGPIPE anyway.
    explicit SigpipeGuard(bool needed) : needed_(needed) {
        if (!needed_) {
            return;
        }
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &old_);
    }
    ~SigpipeGuard() {
        if (!needed_) {
            return;
        }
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
    bool needed_;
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

// Asks the server to tell this client of the window's changes in `mask`. Sent
// before the window is read, so a change after the read is always told.
void watch(xcb_connection_t* xcb, xcb_window_t window, std::uint32_t mask) {
    xcb_change_window_attributes(xcb, window, XCB_CW_EVENT_MASK, &mask);
}

}  // namespace

struct X11Windows::Connection {
    xcb_connection_t* xcb = nullptr;
    xcb_ewmh_connection_t ewmh{};
    bool ewmhReady = false;
    int screen = 0;
    xcb_window_t root = XCB_NONE;
    // The titles of the last search, valid until the server tells of a change
    // that could alter them; none before the first search.
    std::optional<std::vector<std::string>> snapshot;

    ~Connection() {
        if (ewmhReady) {
            xcb_ewmh_connection_wipe(&ewmh);
        }
        if (xcb) {
            xcb_disconnect(xcb);
        }
    }
};

X11Windows::X11Windows(std::string displayName) : displayName_(std::move(displayName)) {
    struct sigaction pipe {};
    sigpipeIgnored_ = ::sigaction(SIGPIPE, nullptr, &pipe) == 0 && pipe.sa_handler == SIG_IGN;
}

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
    // Windows coming, going, being reparented, and the root's client list: each
    // says the last search may be out of date.
    watch(connection->xcb, connection->root,
          XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
    connection_ = std::move(connection);
    status_.clear();
    return true;
}

bool X11Windows::available() const {
    SigpipeGuard guard(!sigpipeIgnored_);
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
    SigpipeGuard guard(!sigpipeIgnored_);
    if (!connect()) {
        return {};
    }
    // A search while nothing has changed since the last one gives the same
    // titles: they are taken from it without asking the server, so waiting for
    // the dialer costs no round trip.
    const bool changed = takeChanges();
    if (connection_->snapshot && !changed && !xcb_connection_has_error(connection_->xcb)) {
        return *connection_->snapshot;
    }
    connection_->snapshot.reset();
    // The root's children are asked for together with the client list, so that
    // without a window manager the search costs one round trip, not two.
    const xcb_query_tree_cookie_t rootTree = xcb_query_tree(connection_->xcb, connection_->root);
    std::vector<std::string> result;
    if (const auto clients = clientList()) {
        xcb_discard_reply(connection_->xcb, rootTree.sequence);
        for (auto& name : namesOf(*clients)) {
            if (name) {
                result.push_back(std::move(*name));
            }
        }
    } else {
        result = treeTitles(rootTree.sequence);
    }
    if (xcb_connection_has_error(connection_->xcb)) {
        connection_.reset();
        status_ = "The X display went away: trigger windows cannot be seen.";
        return {};
    }
    connection_->snapshot = result;
    return result;
}

void X11Windows::takePendingEvents() {
    SigpipeGuard guard(!sigpipeIgnored_);
    if (connection_ && !xcb_connection_has_error(connection_->xcb) && takeChanges()) {
        connection_->snapshot.reset();
    }
}

// Reads every event the server has sent since the last search (so the queue
// cannot grow for months) and tells whether one of them may change the titles.
// Events that come while a search runs are read at the next one, which then
// searches again.
bool X11Windows::takeChanges() const {
    const xcb_ewmh_connection_t& ewmh = connection_->ewmh;
    bool changed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_->xcb)) {
        switch (event->response_type & 0x7F) {
            case XCB_PROPERTY_NOTIFY: {
                const xcb_atom_t atom = reinterpret_cast<xcb_property_notify_event_t*>(event)->atom;
                changed = changed || atom == ewmh._NET_CLIENT_LIST ||
                          atom == ewmh._NET_SUPPORTING_WM_CHECK || atom == ewmh._NET_WM_NAME ||
                          atom == XCB_ATOM_WM_NAME;
                break;
            }
            case XCB_CREATE_NOTIFY:
            case XCB_DESTROY_NOTIFY:
            case XCB_REPARENT_NOTIFY:
            case 0:  // an error: a watched window may have gone
                changed = true;
                break;
            default:
                break;  // moves, maps, focus: no title changes with them
        }
        std::free(event);
    }
    return changed;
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
        watch(connection_->xcb, wm,
              XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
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
std::vector<std::string> X11Windows::treeTitles(unsigned rootTreeSequence) const {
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
    const std::vector<std::uint32_t> top = childrenOf({{rootTreeSequence}}).front();
    std::vector<std::optional<std::string>> names = namesOf(top);

    std::vector<xcb_query_tree_cookie_t> frameCookies;
    for (std::size_t i = 0; i < top.size(); ++i) {
        if (!names[i]) {
            watch(xcb, top[i], XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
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
        watch(xcb, window, XCB_EVENT_MASK_PROPERTY_CHANGE);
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
