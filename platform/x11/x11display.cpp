/*
 * Probes an X display through xcb.
 */
#include "platform/x11/x11display.h"

#include <xcb/xcb.h>

namespace platform {

bool X11DisplayAnswers(const std::string& name) {
    xcb_connection_t* connection = xcb_connect(name.empty() ? nullptr : name.c_str(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    // xcb_connect returns an object even on failure, so it needs disconnecting too.
    xcb_disconnect(connection);
    return answers;
}

}  // namespace platform
