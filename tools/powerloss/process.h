#pragma once

// Running the programs under test: with a chosen environment and working
// directory, their output in files, optionally under strace.

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace powerloss {

using Environment = std::map<std::string, std::string>;

// A started program in a process group of its own; the destructor kills what
// is left of the group.
class Process {
public:
    Process(const std::vector<std::string>& argv, const Environment& env, const std::string& cwd,
            const std::string& outputFile);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // The exit status, waiting at most `seconds`; -1 while it runs (128 +
    // signal when a signal ended it).
    int wait(double seconds);

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// The sanitizer settings of this process, for the programs it starts (with
// `preloading`, told that a preloaded library comes before the sanitizer's).
Environment SanitizerSettings(bool preloading);

// Runs to the end (at most `seconds`, then killed): the exit status.
int Run(const std::vector<std::string>& argv, const Environment& env, const std::string& cwd,
        const std::string& outputFile, double seconds = 60);

// `argv` under strace, writing the trace of the calls that change files to
// `traceFile`.
std::vector<std::string> Traced(const std::string& traceFile, std::vector<std::string> argv);

// Waits until `done` holds, looking every 20 ms, at most `seconds`.
template <typename Done>
bool WaitFor(double seconds, Done done);

std::string ReadFile(const std::string& path);

}  // namespace powerloss

#include <chrono>
#include <thread>

template <typename Done>
bool powerloss::WaitFor(double seconds, Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
