/*
 * Keeps a network namespace alive for tests by forking a holder process that creates it and then
 * sleeps until it is killed. The holder reports through a pipe whether that worked and whether it
 * needed a user namespace, which later decides how others join. Commands join through nsenter in
 * run, while enter moves the caller itself. When setup fails, whyNot_ holds the reason and holder_
 * is not positive, which run, enter and the destructor check.
 */
#include "tests/support/netns.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace testsupport {

namespace {

bool writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    // Flushed before the state is read, because the kernel reports a refused write to a /proc file
    // only when the data reaches it.
    out.flush();
    return static_cast<bool>(out);
}

// In the holder child: a namespace of its own, as root of a user namespace when
// the process has no right to make one otherwise. Returns 0, 1 (with a user
// namespace), or the errno of the failure + 2.
int makeNamespace() {
    if (::unshare(CLONE_NEWNET) == 0) {
        return 0;
    }
    // Both ids are read before unshare, as they have no mapping in the new user namespace until
    // the maps are written.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        // The shift by 2 keeps errors apart from the results 0 and 1: EPERM, which is 1, becomes
        // 3.
        return errno + 2;
    }
    // An unprivileged process may write gid_map only after setgroups is denied, so this order
    // matters. A map such as "0 1000 1" makes user 1000 root inside, and maps that one id only.
    if (!writeText("/proc/self/setgroups", "deny") ||
        !writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        return EPERM + 2;
    }
    return 1;
}

bool enterNamespaceOf(pid_t pid, const char* kind, int type) {
    const std::string path = "/proc/" + std::to_string(pid) + "/ns/" + kind;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::setns(fd, type) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

NetworkNamespace::NetworkNamespace() {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        whyNot_ = "no pipe";
        return;
    }
    // Taken before the fork, so the child can tell whether its parent died before the death signal
    // was set up.
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        whyNot_ = "fork failed";
        return;
    }
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::_exit(0);
        }
        const int result = makeNamespace();
        (void)!::write(report[1], &result, sizeof result);
        if (result < 2) {
            // Loopback is down in a new namespace; a real machine has it up.
            ::system("ip link set lo up 2>/dev/null");
            for (;;) {
                ::pause();
            }
        }
        ::_exit(1);
    }
    ::close(report[1]);
    // The parent's write end is closed by now, so a holder that dies early ends the read instead
    // of blocking it.
    int result = -1;
    const bool got = ::read(report[0], &result, sizeof result) == sizeof result;
    ::close(report[0]);
    if (!got || result >= 2) {
        whyNot_ = std::string("no network namespace can be made here: ") +
                  (got ? std::strerror(result - 2) : "the holder process failed");
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return;
    }
    holder_ = child;
    ownUserNamespace_ = result == 1;
    if (programPath("ip").empty() || programPath("nsenter").empty()) {
        whyNot_ = "the programs ip (iproute2) and nsenter (util-linux) are needed";
        ::kill(holder_, SIGKILL);
        ::waitpid(holder_, nullptr, 0);
        // Keeps the destructor from killing a process id that has already been reaped.
        holder_ = -1;
    }
}

NetworkNamespace::~NetworkNamespace() {
    if (holder_ > 0) {
        ::kill(holder_, SIGKILL);
        ::waitpid(holder_, nullptr, 0);
    }
}

std::vector<std::string> NetworkNamespace::commandPrefix() const {
    std::vector<std::string> words = {programPath("nsenter"), "-t", std::to_string(holder_)};
    // The holder's network namespace belongs to its user namespace, so that one must be joined
    // too.
    if (ownUserNamespace_) {
        words.insert(words.end(), {"-U", "--preserve-credentials"});
    }
    words.push_back("-n");
    words.push_back("--");
    return words;
}

int NetworkNamespace::run(const std::string& command) const {
    if (holder_ <= 0) {
        return -1;
    }
    std::string line;
    for (const std::string& word : commandPrefix()) {
        line += word + " ";
    }
    // The command stands in single quotes and so must not contain any itself.
    line += "/bin/sh -c '" + command + "'";
    const int status = ::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool NetworkNamespace::enter() const {
    if (holder_ <= 0) {
        return false;
    }
    // The user namespace comes first, as it gives the right to join the other. If the second step
    // fails, the first is not undone.
    if (ownUserNamespace_ && !enterNamespaceOf(holder_, "user", CLONE_NEWUSER)) {
        return false;
    }
    return enterNamespaceOf(holder_, "net", CLONE_NEWNET);
}

// Looks in these fixed directories, not in PATH, and returns an empty string when none has an
// executable of that name.
std::string programPath(const std::string& name) {
    for (const char* dir : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
        const std::string path = std::string(dir) + "/" + name;
        if (::access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
    return {};
}

}  // namespace testsupport
