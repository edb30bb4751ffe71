/*
 * Looks at an X server from a connection of its own, so a test can check what other clients have
 * put on the screen. Each query sends a request and waits at once for the reply, which is freed
 * when the method returns; a missing reply becomes an empty, zero or false answer. Requests to the
 * window manager come instead as events: the constructor subscribes to them on the root window,
 * and they wait in the connection's queue until aboveRequests() reads them.
 */
#include "tests/support/x11observer.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace testsupport {

namespace {

// XCB allocates replies with malloc, so the owner must release them with free, not delete.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> reply(T* raw) {
    return Reply<T>(raw, &std::free);
}

}  // namespace

X11Observer::X11Observer(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    // Any client may hear the requests sent to the root with StructureNotify.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    // XCB buffers requests; without the flush the subscription could reach the server after the
    // messages it is meant to catch.
    xcb_flush(c_);
}

X11Observer::~X11Observer() {
    xcb_disconnect(c_);
}

xcb_atom_t X11Observer::atom(const char* name) {
    // The 0 (only_if_exists) makes the server create an unknown atom, so 0 comes back only when
    // the request fails.
    const auto found = reply(xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return found ? found->atom : 0;
}

std::vector<std::uint32_t> X11Observer::numbers(xcb_window_t w, const char* name) {
    // Asks for at most 64 units of four bytes; longer properties are cut there.
    const auto property = reply(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, w, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr));
    std::vector<std::uint32_t> out;
    if (property && property->format == 32) {
        const auto* data =
            static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
        // The length is in bytes: three atoms give 12, and 12 / 4 = 3 values.
        out.assign(data, data + xcb_get_property_value_length(property.get()) / 4);
    }
    return out;
}

bool X11Observer::trayRunning() {
    const auto owner = reply(xcb_get_selection_owner_reply(
        c_, xcb_get_selection_owner(c_, atom("_NET_SYSTEM_TRAY_S0")), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

std::vector<xcb_window_t> X11Observer::mapped(pid_t pid, bool topLevel) {
    std::vector<xcb_window_t> found;
    walk(root_, 0, pid, topLevel, found);
    return found;
}

void X11Observer::walk(xcb_window_t w, int depth, pid_t pid, bool topLevel,
                       std::vector<xcb_window_t>& found) {
    const auto tree = reply(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
    if (!tree) {
        return;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t child = children[i];
        const auto attributes = reply(
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, child), nullptr));
        const std::vector<std::uint32_t> owner = numbers(child, "_NET_WM_PID");
        // Depth 0 means a child of the root. Viewable also requires mapped ancestors, so a mapped
        // window inside a hidden one is left out.
        if (owner.size() == 1 && owner[0] == static_cast<std::uint32_t>(pid) && attributes &&
            attributes->map_state == XCB_MAP_STATE_VIEWABLE && (depth == 0) == topLevel) {
            found.push_back(child);
        }
        // Goes down even through windows of other processes, since an embedded window may have a
        // foreign parent.
        walk(child, depth + 1, pid, topLevel, found);
    }
}

std::uint32_t X11Observer::heardOf(xcb_window_t w) {
    const auto attributes =
        reply(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr));
    return attributes ? attributes->all_event_masks : 0;
}

bool X11Observer::rectangle(xcb_window_t w, int& x, int& y, int& width, int& height) {
    const auto geometry = reply(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr));
    // Geometry gives a position relative to the parent, so the window's own (0, 0) is translated
    // to the root instead.
    const auto origin = reply(xcb_translate_coordinates_reply(
        c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr));
    if (!geometry || !origin) {
        return false;
    }
    x = origin->dst_x, y = origin->dst_y, width = geometry->width, height = geometry->height;
    return true;
}

std::string X11Observer::aboveRequests(xcb_window_t w) {
    const xcb_atom_t state = atom("_NET_WM_STATE");
    const xcb_atom_t above = atom("_NET_WM_STATE_ABOVE");
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        // Events sent by a client carry the top bit: 161 & 0x7F = 33, a client message.
        if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
            const auto* m = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (m->window == w && m->type == state && m->data.data32[1] == above) {
                heard_ += m->data.data32[0] == 1 ? '+' : '-';
            }
        }
        std::free(event);
    }
    // Each call empties the queue and adds to the same string, so use one observer for one window.
    return heard_;
}

}  // namespace testsupport
