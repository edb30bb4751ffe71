#pragma once

#include <sys/types.h>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A child process of the test's own, ended (SIGTERM) and reaped when the object goes.
class Child {
public:
    Child() = default;
    // Starts `program` with `args`, the environment given as NAME=VALUE pairs added
    // to the test's, its output to /dev/null.
    Child(const std::string& program, const std::vector<std::string>& args,
          const std::vector<std::pair<std::string, std::string>>& environment = {});
    // Takes charge of a process started otherwise.
    static Child adopt(pid_t pid) {
        Child child;
        child.pid_ = pid;
        return child;
    }
    ~Child();
    Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
    Child& operator=(Child&& other) noexcept;

    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0; }
    void stop();

private:
    pid_t pid_ = -1;
};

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
