/*
 * Talks to the X server over Qt's own xcb connection to set window manager state on a widget's
 * native window. Pinning writes the properties directly on the window, while keeping above sends a
 * request to the root window, where the window manager listens. Both look up their atoms by name
 * first and flush at the end. Without an X connection, or in a build without xcb, nothing is sent
 * and both return false.
 */
#include "platform/widgets/x11windowstate.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace platform {

#if QT_CONFIG(xcb)

namespace {

xcb_connection_t* x11Connection() {
    // The interface is null when Qt runs on another platform plugin, and the callers take that as
    // "not on X".
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The atoms of `names`, asked for together: one round trip to the server.
template <std::size_t N>
std::array<xcb_atom_t, N> internAtoms(xcb_connection_t* c,
                                      const std::array<const char*, N>& names) {
    std::array<xcb_intern_atom_cookie_t, N> cookies{};
    for (std::size_t i = 0; i < N; ++i) {
        // All requests go out before the first reply is awaited; waiting inside this loop would
        // cost a round trip per name.
        cookies[i] = xcb_intern_atom(
            c, 0, static_cast<std::uint16_t>(std::char_traits<char>::length(names[i])), names[i]);
    }
    std::array<xcb_atom_t, N> atoms{};
    for (std::size_t i = 0; i < N; ++i) {
        // xcb replies are allocated with malloc and belong to the caller, hence std::free as the
        // deleter.
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(c, cookies[i], nullptr), &std::free);
        atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    return atoms;
}

// A server can have several screens, each with its own root, so the root is asked for from the
// window itself.
xcb_window_t rootOf(xcb_connection_t* c, xcb_window_t window) {
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
    return geometry ? geometry->root : xcb_window_t{XCB_WINDOW_NONE};
}

}  // namespace

bool PinToAllWorkspaces(QWidget& window) {
    xcb_connection_t* c = x11Connection();
    if (!c) {
        return false;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());  // creates the X window
    const auto [desktop, state, sticky] =
        internAtoms<3>(c, {"_NET_WM_DESKTOP", "_NET_WM_STATE", "_NET_WM_STATE_STICKY"});
    const std::uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);
    // Appended, not replaced, so that state atoms already on the window stay.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &sticky);
    xcb_flush(c);
    return true;
}

bool KeepAbove(QWidget& window, bool above) {
    xcb_connection_t* c = x11Connection();
    if (!c) {
        return false;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    const auto [state, onTop, staysOnTop] =
        internAtoms<3>(c, {"_NET_WM_STATE", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STAYS_ON_TOP"});
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = state;
    event.data.data32[0] = above ? 1 : 0;  // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
    // One message can change two states, so both atoms travel in the same request.
    event.data.data32[1] = onTop;
    event.data.data32[2] = staysOnTop;
    event.data.data32[3] = 1;  // from an application
    // A client message to the root with these two event masks is how EWMH passes requests to the
    // window manager.
    xcb_send_event(c, 0, rootOf(c, id),
                   XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    // xcb only buffers requests; without the flush this one could wait until something else is
    // sent.
    xcb_flush(c);
    return true;
}

void FlushToDisplay() {
    if (xcb_connection_t* c = x11Connection()) {
        xcb_flush(c);
    }
}

#else

void FlushToDisplay() {}

bool PinToAllWorkspaces(QWidget&) {
    return false;
}

bool KeepAbove(QWidget&, bool) {
    return false;
}

#endif

}  // namespace platform
