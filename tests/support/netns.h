#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

namespace testsupport {

// A network namespace of the test's own, with only a loopback interface at first,
// so a test may add and remove interfaces (a veth pair, a tun device) without
// touching the machine's. A small holder process keeps it alive until the object
// goes. Made with unshare(2); where the test runs without root, inside a user
// namespace of its own. When no namespace can be made (a container without the
// rights, a kernel without them), available() is false and whyNot() says why.
class NetworkNamespace {
public:
    NetworkNamespace();
    ~NetworkNamespace();
    NetworkNamespace(const NetworkNamespace&) = delete;
    NetworkNamespace& operator=(const NetworkNamespace&) = delete;

    bool available() const { return holder_ > 0; }
    const std::string& whyNot() const { return whyNot_; }

    // Runs `command` with /bin/sh inside the namespace; its exit status (-1 when it
    // could not be run).
    int run(const std::string& command) const;
    // The words to put in front of a program so that it runs inside (nsenter, by
    // its full path).
    std::vector<std::string> commandPrefix() const;
    // Moves the calling process into the namespace. Only for a single-threaded
    // child made by fork(); false when the move failed.
    bool enter() const;

private:
    pid_t holder_ = -1;
    bool ownUserNamespace_ = false;
    std::string whyNot_;
};

// The full path of the program `name` in /usr/sbin, /sbin, /usr/bin or /bin; "" when
// it is in none.
std::string programPath(const std::string& name);

}  // namespace testsupport
