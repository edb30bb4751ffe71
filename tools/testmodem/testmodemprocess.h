#pragma once

// Starts the testmodem program for a test or a benchmark and stops it again.
// Header-only, so any test program can use it without linking anything more.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

class TestModemProcess {
public:
    // Starts `testmodem args...`; check started(). Gives up after `startTimeoutMs`.
    explicit TestModemProcess(const std::vector<std::string>& args, int startTimeoutMs = 10000) {
        start(args, startTimeoutMs);
    }
    ~TestModemProcess() { stop(); }
    TestModemProcess(const TestModemProcess&) = delete;
    TestModemProcess& operator=(const TestModemProcess&) = delete;

    bool started() const { return !slavePath_.empty(); }
    // The pseudo-terminal device the program under test opens as its port.
    const std::string& slavePath() const { return slavePath_; }
    pid_t pid() const { return pid_; }

    // Ends the modem (it exits when its input closes) and waits for it.
    void stop() {
        if (stdinFd_ >= 0) {
            ::close(stdinFd_);
            stdinFd_ = -1;
        }
        if (pid_ > 0) {
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            pid_ = -1;
        }
    }

    // $KRONODEX_TESTMODEM, else testmodem in build/bin beside this program's folder.
    static std::string executablePath() {
        if (const char* path = std::getenv("KRONODEX_TESTMODEM")) {
            return path;
        }
        std::error_code ec;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        return (self.parent_path().parent_path() / "bin" / "testmodem").string();
    }

private:
    void start(const std::vector<std::string>& args, int startTimeoutMs) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) {
            return;
        }
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        const std::string program = executablePath();
        std::vector<std::string> words{program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& w : words) {
            argv.push_back(w.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const int rc =
            ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        stdinFd_ = in[1];
        if (rc != 0) {
            pid_ = -1;
            ::close(out[0]);
            return;
        }
        slavePath_ = readLine(out[0], startTimeoutMs);
        ::close(out[0]);
    }

    static std::string readLine(int fd, int timeoutMs) {
        std::string line;
        while (true) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) {
                return {};
            }
            char c;
            const ssize_t n = ::read(fd, &c, 1);
            if (n <= 0) {
                return {};
            }
            if (c == '\n') {
                return line;
            }
            line += c;
        }
    }

    pid_t pid_ = -1;
    int stdinFd_ = -1;
    std::string slavePath_;
};
