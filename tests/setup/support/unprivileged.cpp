/*
 * Runs a check in a forked child that first gives up root, and brings its verdict back as an exit
 * status, since the parent does not see the child's memory.
 */
#include "tests/setup/support/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace setuptest {

namespace {
constexpr uid_t kNobody = 65534;
}

bool runningAsRoot() {
    return ::geteuid() == 0;
}

bool runUnprivileged(const std::function<bool()>& check) {
    const pid_t pid = ::fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        // Groups go first and the user last: once the uid is no longer root's, the other two calls
        // would be refused. Status 2 keeps a failed drop from counting as a pass.
        if (runningAsRoot() &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(2);
        }
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace setuptest
