/*
 * Starts an Xvfb process and learns its display number through a pipe. The constructor spawns the
 * server with the pipe's write end as a fixed descriptor, then blocks until the number arrives.
 * Any failure leaves no process behind and running() false, so callers must check it before using
 * the display name.
 */
#include "tests/support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <vector>

extern char** environ;

namespace testsupport {

namespace {

constexpr int kDisplayFd = 3;           // where the server writes its display number
// Applies to each wait for a byte, not to the whole number.
constexpr int kStartTimeoutMs = 20000;  // a bound for a broken server, not a timing

// Reads the newline-terminated display number the server writes once it listens.
int readDisplayNumber(int fd) {
    std::string text;
    while (true) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kStartTimeoutMs) <= 0) {
            return -1;
        }
        char c;
        if (::read(fd, &c, 1) != 1) {
            return -1;
        }
        if (c == '\n') {
            // The newline proves the number is whole: "9" may still become "99".
            return text.empty() ? -1 : std::stoi(text);
        }
        text += c;
    }
}

}  // namespace

bool Xvfb::installed() {
    return ::access(kProgram, X_OK) == 0;
}

Xvfb::Xvfb(const std::string& screen) {
    int pipeFds[2];
    // Close-on-exec keeps the original ends out of the server; the duplicate made for it below
    // does not inherit the flag.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return;
    }
    std::vector<std::string> words{"Xvfb",      "-displayfd", std::to_string(kDisplayFd),
                                   "-nolisten", "tcp",        "-screen",
                                   "0",         screen};
    std::vector<char*> argv;
    // The pointers refer into words, which must stay unchanged until the spawn.
    for (auto& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], kDisplayFd);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, kProgram, &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        return;
    }
    pid_ = pid;
    // The parent's write end is closed by now, so a server that dies early gives end of file at
    // once instead of a timeout.
    display_ = readDisplayNumber(pipeFds[0]);
    ::close(pipeFds[0]);
    if (display_ < 0) {
        stop();
    }
}

Xvfb::~Xvfb() {
    stop();
}

void Xvfb::stop() {
    // Makes a second stop harmless, and keeps kill() from getting -1, which would signal every
    // process it may reach.
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    int status = 0;
    // Waiting also reaps the child, so no zombie remains; a signal that interrupts the wait only
    // restarts it.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

}  // namespace testsupport
