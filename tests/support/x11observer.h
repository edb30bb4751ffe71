#pragma once

// A test's eyes on a private X server, beside X11Driver's hands: the whole window
// tree (a tray's icons live inside the tray's window), window properties, and
// what a window manager would hear of the clients' requests.

#include <sys/types.h>
#include <xcb/xcb.h>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class X11Observer {
public:
    explicit X11Observer(const std::string& display);
    ~X11Observer();
    X11Observer(const X11Observer&) = delete;
    X11Observer& operator=(const X11Observer&) = delete;

    xcb_atom_t atom(const char* name);
    // The 32-bit values of a property (atoms, cardinals); empty when it is not set.
    std::vector<std::uint32_t> numbers(xcb_window_t w, const char* name);
    // Whether a program holds the tray's selection of screen 0.
    bool trayRunning();
    // The mapped windows of process `pid` (by _NET_WM_PID) at any depth: with
    // `topLevel` only the root's children, else only the others (embedded ones).
    std::vector<xcb_window_t> mapped(pid_t pid, bool topLevel);
    // The events any client has asked to hear of `w` (all_event_masks), 0 when it
    // has gone: a program that reads a window's title and asks to hear of its
    // changes shows there that it has looked at it.
    std::uint32_t heardOf(xcb_window_t w);
    // The window's rectangle on the root; false when it has gone.
    bool rectangle(xcb_window_t w, int& x, int& y, int& width, int& height);
    // The _NET_WM_STATE requests clients sent to the root window for `w` to add (+)
    // or remove (-) _NET_WM_STATE_ABOVE, heard since this object was made, in order.
    std::string aboveRequests(xcb_window_t w);

private:
    void walk(xcb_window_t w, int depth, pid_t pid, bool topLevel,
              std::vector<xcb_window_t>& found);

    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    std::string heard_;
};

}  // namespace testsupport
