#pragma once

#include <sys/types.h>
#include <string>

namespace testsupport {

// An Xvfb server of the test's own, stopped when the object goes. It listens on
// a local socket only and picks a free display number itself (-displayfd), so
// two tests, or another X server, never race for one. `screen` is its size and
// depth ("WIDTHxHEIGHTxDEPTH").
class Xvfb {
public:
    explicit Xvfb(const std::string& screen = "320x240x24");
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool running() const { return pid_ > 0; }
    int displayNumber() const { return display_; }
    std::string displayName() const { return ":" + std::to_string(display_); }
    // Stops the server and waits until it has gone.
    void stop();

    static constexpr const char* kProgram = "/usr/bin/Xvfb";
    static bool installed();

private:
    pid_t pid_ = -1;
    int display_ = -1;
};

}  // namespace testsupport
