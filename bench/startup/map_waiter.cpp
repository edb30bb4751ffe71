// bench_startup_waiter PROGRAM [ARG...]: starts PROGRAM on the X server DISPLAY
// names, waits for its first top-level window to be mapped (the MapNotify of a
// child of the root window whose _NET_WM_PID is the program's), prints the
// milliseconds from the start to that map on standard output, then ends the
// program with SIGKILL, so that what it does after the map (and its close) is
// not timed and the next run finds no instance running. Exit status 0, or 1
// when the program ended (or 20 s passed) before it mapped a window.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

double nowMs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

long windowPid(xcb_connection_t* c, xcb_window_t w, xcb_atom_t pidAtom) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    long pid = -1;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4) {
        pid = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
    return pid;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_startup_waiter PROGRAM [ARG...]\n");
        return 2;
    }
    // A server that is busy accepting others may refuse a connection for a moment.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    for (int tries = 1; xcb_connection_has_error(c) && tries < 20; ++tries) {
        xcb_disconnect(c);
        ::usleep(50000);
        c = xcb_connect(nullptr, nullptr);
    }
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "bench_startup_waiter: cannot open the display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t pidAtom = internAtom(c, "_NET_WM_PID");
    xcb_get_input_focus_reply_t* synced =
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);  // the mask is in place
    std::free(synced);

    const double start = nowMs();
    pid_t child = -1;
    if (::posix_spawnp(&child, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
        std::fprintf(stderr, "bench_startup_waiter: cannot start %s\n", argv[1]);
        return 2;
    }
    double mapped = -1;
    const int fd = xcb_get_file_descriptor(c);
    while (mapped < 0 && nowMs() - start < 20000) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c) || ::waitpid(child, nullptr, WNOHANG) == child) {
                child = -1;
                break;
            }
            fd_set read;
            FD_ZERO(&read);
            FD_SET(fd, &read);
            timeval wait{0, 20000};
            ::select(fd + 1, &read, nullptr, nullptr, &wait);
            continue;
        }
        if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
            const double at = nowMs();
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (map->event == root && windowPid(c, map->window, pidAtom) == child) {
                mapped = at;
            }
        }
        std::free(event);
    }
    if (child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    xcb_disconnect(c);
    if (mapped < 0) {
        std::fprintf(stderr, "bench_startup_waiter: %s mapped no window\n", argv[1]);
        return 1;
    }
    std::printf("%.2f\n", mapped - start);
    return 0;
}
