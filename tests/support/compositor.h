#pragma once

// A headless Wayland compositor of the test's own (mutter, kwin_wayland or sway),
// with its runtime folder in a folder of the test, its output in a file there,
// and, where asked, the X display of its Xwayland. It is ended with its process
// group (its Xwayland among it) when the object goes.

#include <sys/types.h>
#include <filesystem>
#include <map>
#include <string>

namespace testsupport {

class WaylandCompositor {
public:
    enum class Kind { Mutter, Kwin, Sway };
    // Starts `kind` on a 1024x768 virtual output, speaking to the session bus at
    // `busAddress`, with Xwayland or without; waits until its Wayland socket (and
    // its X display) is there, or until it has failed.
    WaylandCompositor(Kind kind, const std::filesystem::path& dir, const std::string& busAddress,
                      bool withX);
    ~WaylandCompositor();
    WaylandCompositor(const WaylandCompositor&) = delete;
    WaylandCompositor& operator=(const WaylandCompositor&) = delete;

    bool running() const { return ready_; }
    // Why it is not running: not installed, refused to start, no socket in time.
    const std::string& whyNot() const { return whyNot_; }
    const char* name() const;

    // The environment of a program of this desktop session: WAYLAND_DISPLAY (the
    // socket's full path), XDG_SESSION_TYPE, and DISPLAY with XAUTHORITY where it
    // has an X display.
    std::map<std::string, std::string> sessionEnvironment() const;
    const std::string& xDisplay() const { return xDisplay_; }
    const std::string& xAuthority() const { return xAuthority_; }
    const std::filesystem::path& socket() const { return socket_; }
    const std::filesystem::path& runtimeDir() const { return runtime_; }
    std::string output() const;

private:
    bool waitUntilReady(bool withX);
    void findX();
    bool letInTheTestsUser();

    Kind kind_;
    std::filesystem::path runtime_;
    std::filesystem::path ownFolder_;  // removed at the end
    std::filesystem::path outputFile_;
    std::filesystem::path socket_;
    std::string xDisplay_;
    std::string xAuthority_;
    pid_t pid_ = -1;
    bool ready_ = false;
    std::string whyNot_;
};

}  // namespace testsupport
