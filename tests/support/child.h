#pragma once

#include <sys/types.h>
#include <string>
#include <utility>
#include <vector>

// Starting the programs a test needs: one helper for every test, tool and
// benchmark that runs another program.

namespace testsupport {

// NAME=VALUE pairs put into (or replacing in) the test's own environment.
using Environment = std::vector<std::pair<std::string, std::string>>;

// Where a child's output goes: /dev/null unless a descriptor is given.
struct ChildOutput {
    int out = -1;
    int err = -1;
};

// Starts `program` (a path, or a name looked up in PATH when `searchPath`) with
// `args` and the environment added to the test's; the process id, or -1 when it
// could not be started (errno says why).
pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
            const Environment& environment = {}, ChildOutput output = {}, bool searchPath = false);

// A child process of the test's own, ended (SIGTERM) and reaped when the object goes.
class Child {
public:
    Child() = default;
    Child(const std::string& program, const std::vector<std::string>& args,
          const Environment& environment = {});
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
    // Waits for the child's end; its wait status (-1 when none runs).
    int wait();

private:
    pid_t pid_ = -1;
};

// A program run to its end.
struct RunResult {
    int status = -1;  // the exit status; -1 when it could not run or was killed
    std::string out;  // its standard output (and standard error, when asked)
};

// Runs `program` to its end and takes what it printed; `withErrors` takes its
// standard error into `out` as well.
RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const Environment& environment = {}, bool withErrors = false);

}  // namespace testsupport
