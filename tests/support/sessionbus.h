#pragma once

#include <string>

#include "tests/support/child.h"

namespace testsupport {

// A private session bus (`dbus-daemon --session` on a socket of its own), stopped
// when the object goes. The test's own environment is left alone: give the
// address to the processes that should use it.
class SessionBus {
public:
    SessionBus();
    bool running() const { return !address_.empty(); }
    const std::string& address() const { return address_; }

    static constexpr const char* kDaemon = "/usr/bin/dbus-daemon";
    static bool installed();

private:
    Child daemon_;
    std::string address_;
};

}  // namespace testsupport
