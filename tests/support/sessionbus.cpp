/*
 * Starts a private D-Bus daemon and collects the address it prints through a pipe; a non-empty
 * address is what counts as running.
 */
#include "tests/support/sessionbus.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace testsupport {

namespace {
constexpr int kStartTimeoutMs = 20000;  // a bound for a broken daemon, not a timing
}  // namespace

bool SessionBus::installed() {
    return ::access(kDaemon, X_OK) == 0;
}

SessionBus::SessionBus() {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        return;
    }
    const pid_t pid = Spawn(kDaemon, {"--session", "--nofork", "--nopidfile", "--print-address"},
                            {}, {out[1], -1});
    ::close(out[1]);
    if (pid <= 0) {
        ::close(out[0]);
        return;
    }
    daemon_ = Child::adopt(pid);
    std::string address;
    char c = 0;
    while (true) {
        pollfd p{out[0], POLLIN, 0};
        // The timeout applies to each byte, not the whole line. If the daemon exits before
        // printing, read returns 0 and the address stays empty.
        if (::poll(&p, 1, kStartTimeoutMs) <= 0 || ::read(out[0], &c, 1) != 1 || c == '\n') {
            break;
        }
        address.push_back(c);
    }
    ::close(out[0]);
    address_ = address;
}

}  // namespace testsupport
