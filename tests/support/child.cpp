/*
 * Starts other programs with posix_spawn and collects their end. Spawn() builds the argument and
 * environment arrays and sends output to a descriptor or /dev/null; Child owns the resulting
 * process id and reaps it once; Run() joins the two with a pipe to capture what a program prints.
 * A process id of -1 marks a Child that has nothing to end or wait for.
 */
#include "tests/support/child.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

extern char** environ;

namespace testsupport {

namespace {

// Settings from the caller win: inherited entries of the same name are dropped first, then the
// caller's are appended.
std::vector<std::string> MergedEnvironment(const Environment& environment) {
    std::vector<std::string> settings;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& [name, value] : environment) {
            // The "=" belongs to the prefix, so a setting for PATH does not drop PATHEXT=x.
            replaced = replaced || entry.rfind(name + "=", 0) == 0;
        }
        if (!replaced) {
            settings.push_back(entry);
        }
    }
    for (const auto& [name, value] : environment) {
        settings.push_back(name + "=" + value);
    }
    return settings;
}

// The pointers lead into the strings of words, which must outlive the result and stay unchanged
// while it is used. The null at the end is what exec expects.
std::vector<char*> Pointers(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (auto& w : words) {
        pointers.push_back(w.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

void Redirect(posix_spawn_file_actions_t& actions, int from, int to) {
    if (from >= 0) {
        ::posix_spawn_file_actions_adddup2(&actions, from, to);
    } else {
        ::posix_spawn_file_actions_addopen(&actions, to, "/dev/null", O_WRONLY, 0);
    }
}

}  // namespace

pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
            const Environment& environment, ChildOutput output, bool searchPath) {
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv = Pointers(words);
    std::vector<std::string> settings = MergedEnvironment(environment);
    std::vector<char*> envp = Pointers(settings);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    Redirect(actions, output.out, STDOUT_FILENO);
    Redirect(actions, output.err, STDERR_FILENO);
    pid_t pid = -1;
    const int rc =
        searchPath
            ? ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data())
            : ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // posix_spawn returns its error and does not promise to set errno, which callers of
        // Spawn() read.
        errno = rc;
        return -1;
    }
    return pid;
}

Child::Child(const std::string& program, const std::vector<std::string>& args,
             const Environment& environment)
    : pid_(Spawn(program, args, environment)) {}

Child::~Child() {
    stop();
}

Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        // The process held so far is ended first, or its id would be lost and it would never be
        // reaped.
        stop();
        pid_ = std::exchange(other.pid_, -1);
    }
    return *this;
}

void Child::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

int Child::wait() {
    if (pid_ <= 0) {
        return -1;
    }
    int status = -1;
    // A signal may interrupt the wait, which is then simply repeated.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
}

RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const Environment& environment, bool withErrors) {
    RunResult result;
    int pipe[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child; the duplicates made for its
    // output do not inherit the flag.
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        return result;
    }
    const pid_t pid = Spawn(program, args, environment, {pipe[1], withErrors ? pipe[1] : -1},
                            program.find('/') == std::string::npos);
    ::close(pipe[1]);
    // The parent's write end is closed by now, so read() reports the end once the child's side is
    // closed too. Reading comes before waiting, since a child blocked on a full pipe would never
    // exit.
    if (pid > 0) {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(pipe[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0) {
                result.out.append(buffer, static_cast<std::size_t>(n));
            }
        }
        const int status = Child::adopt(pid).wait();
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::close(pipe[0]);
    return result;
}

}  // namespace testsupport
