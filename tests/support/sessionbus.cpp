/*
 * Starts helper processes for tests and ties their lives to objects. Both Child and SessionBus
 * launch through spawn(), which builds the argument and environment arrays and wires up the
 * output. SessionBus gives the daemon's pid to its Child member, then reads the address from a
 * pipe, so ending the daemon is left to that member.
 */
#include "tests/support/sessionbus.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

extern char** environ;

namespace testsupport {

namespace {

constexpr int kStartTimeoutMs = 20000;  // a bound for a broken daemon, not a timing

// `program` must be a path, since posix_spawn does not search PATH. A negative `outFd` discards
// standard output.
pid_t spawn(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::pair<std::string, std::string>>& environment, int outFd) {
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    // These pointers lead into `words`, which must stay unchanged until the spawn; `envp` depends
    // on `settings` likewise.
    std::vector<char*> argv;
    for (auto& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> settings;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& [name, value] : environment) {
            // The "=" makes whole names match: overriding HOME drops "HOME=/a" but keeps
            // "HOMEPAGE=/b".
            replaced = replaced || entry.rfind(name + "=", 0) == 0;
        }
        if (!replaced) {
            settings.push_back(entry);
        }
    }
    for (const auto& [name, value] : environment) {
        settings.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (auto& s : settings) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (outFd >= 0) {
        ::posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    } else {
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

}  // namespace

Child::Child(const std::string& program, const std::vector<std::string>& args,
             const std::vector<std::pair<std::string, std::string>>& environment)
    : pid_(spawn(program, args, environment, -1)) {}

Child::~Child() {
    stop();
}

Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        stop();
        pid_ = std::exchange(other.pid_, -1);
    }
    return *this;
}

void Child::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        // A reaped pid may be reused by the system, so a second stop() must not signal it.
        pid_ = -1;
    }
}

bool SessionBus::installed() {
    return ::access(kDaemon, X_OK) == 0;
}

SessionBus::SessionBus() {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        return;
    }
    // The parent's write end is closed straight after this, so read() meets end of file if the
    // daemon exits early.
    const pid_t pid =
        spawn(kDaemon, {"--session", "--nofork", "--nopidfile", "--print-address"}, {}, out[1]);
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
        // The timeout covers the wait for each byte, not the whole line.
        if (::poll(&p, 1, kStartTimeoutMs) <= 0 || ::read(out[0], &c, 1) != 1 || c == '\n') {
            break;
        }
        address.push_back(c);
    }
    ::close(out[0]);
    address_ = address;
}

}  // namespace testsupport
