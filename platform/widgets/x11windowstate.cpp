#include "platform/widgets/x11windowstate.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>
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
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(
        c, 0, static_cast<std::uint16_t>(std::char_traits<char>::length(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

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
    const std::uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, internAtom(c, "_NET_WM_DESKTOP"),
                        XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    const xcb_atom_t sticky = internAtom(c, "_NET_WM_STATE_STICKY");
    xcb_change_property(c, XCB_PROP_MODE_APPEND, id, internAtom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM,
                        32, 1, &sticky);
    xcb_flush(c);
    return true;
}

bool KeepAbove(QWidget& window, bool above) {
    xcb_connection_t* c = x11Connection();
    if (!c) {
        return false;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = internAtom(c, "_NET_WM_STATE");
    event.data.data32[0] = above ? 1 : 0;  // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
    event.data.data32[1] = internAtom(c, "_NET_WM_STATE_ABOVE");
    event.data.data32[2] = internAtom(c, "_NET_WM_STATE_STAYS_ON_TOP");
    event.data.data32[3] = 1;  // from an application
    xcb_send_event(c, 0, rootOf(c, id),
                   XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    return true;
}

#else

bool PinToAllWorkspaces(QWidget&) {
    return false;
}

bool KeepAbove(QWidget&, bool) {
    return false;
}

#endif

}  // namespace platform
