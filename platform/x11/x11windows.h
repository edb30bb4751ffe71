#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/toplevelwindows.h"

namespace platform {

// Top-level windows of an X11 display, through xcb. With a window manager that
// keeps _NET_CLIENT_LIST (EWMH) its client windows are the top-level ones;
// without one, the root window's children are, looking one level down into
// unnamed frames. A title is _NET_WM_NAME, else WM_NAME, as UTF-8; windows
// without a title are left out.
//
// Connects on first use and again after the X server went away; without a
// display (no DISPLAY, a Wayland-only or headless session) nothing is found and
// statusText() says why. A search costs a few round trips and frees all it gets;
// the server is asked to tell of every change that could alter the titles, and
// while none has come a search gives the last titles without a round trip.
// A program that ignores SIGPIPE (as the meter does) when this is made spares
// every call the guard against it.
class X11Windows final : public TopLevelWindows {
public:
    // `displayName` as in DISPLAY (":0"); empty means the DISPLAY variable.
    explicit X11Windows(std::string displayName = {});
    ~X11Windows() override;
    X11Windows(const X11Windows&) = delete;
    X11Windows& operator=(const X11Windows&) = delete;

    bool findWindow(const std::string& title) override;
    std::vector<std::string> titles() override;
    bool available() const override;
    // Reads what the server has told since the last search, keeping in mind
    // whether the titles may have changed. No round trip. The server tells of
    // changes as long as the connection lives, also while no one searches (the
    // meter waiting for the carrier): calling this every few seconds keeps what
    // it sends from piling up meanwhile.
    void takePendingEvents();
    // Empty while connected; otherwise one line telling the user why trigger
    // windows cannot be seen.
    std::string statusText() const;

private:
    struct Connection;
    bool connect() const;
    bool takeChanges() const;
    std::optional<std::vector<std::uint32_t>> clientList() const;
    std::vector<std::string> treeTitles(unsigned rootTreeSequence) const;
    std::vector<std::optional<std::string>> namesOf(
        const std::vector<std::uint32_t>& windows) const;

    std::string displayName_;
    bool sigpipeIgnored_ = false;
    mutable std::unique_ptr<Connection> connection_;
    mutable std::string status_;
};

}  // namespace platform
