#pragma once

// The real `kronodex` binary run as a separate process in a private folder.

#include <sys/types.h>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/waitfor.h"

namespace apptest {

class MeterProcess {
public:
    // Starts the binary with `args` in `dir` (its working directory unless
    // `workingDir` names another), its settings under dir/config, its session log
    // where a user's is, in its state folder dir/state/kronodex (StateLog), unless
    // `env` names an XDG_STATE_HOME, and the given extra environment.
    // `prefix`, when given, is a program and its words that run the binary (for
    // example nsenter into a network namespace); its first word is a full path.
    MeterProcess(const std::filesystem::path& dir, std::vector<std::string> args,
                 const std::map<std::string, std::string>& env = {},
                 std::vector<std::string> prefix = {},
                 const std::filesystem::path& workingDir = {});
    ~MeterProcess();
    MeterProcess(const MeterProcess&) = delete;
    MeterProcess& operator=(const MeterProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Waits up to `seconds` for the end; the exit status, or -1 if it still
    // runs, or 128 + signal when a signal ended it.
    int wait(double seconds);
    void signal(int sig);
    const std::string& errors();  // what it wrote to stderr
    std::string output() const;   // what it wrote to stdout

private:
    pid_t pid_ = -1;
    int status_ = -1;
    std::filesystem::path outputFile_;
    std::filesystem::path errorFile_;
    std::string errors_;
};

// The session log of a binary started in `dir`: in its state folder, never in
// its working directory.
std::filesystem::path StateFolder(const std::filesystem::path& dir);
std::filesystem::path StateLog(const std::filesystem::path& dir);

// A settings file for the binary: a billing period that began today, the modem on
// COM1 with every port pointed at a device that does not exist in `dir`, the
// given [Status] keys and any further sections.
std::string SettingsText(const std::filesystem::path& dir, const std::string& status,
                         const std::string& moreSections = "");

// ASAN_OPTIONS for a binary started with libraries preloaded (which then come
// before the sanitizer's runtime): the test's own options and the one that allows it.
std::string asanOptionsBesidePreloads();

// The environment that runs the binary's clocks `factor` times faster
// (libfaketime), with `alsoPreload` (a library path) preloaded after it, so that
// a test waits for the meter's 15-second ticks and its backups by the work they
// do, not by the minute.
std::map<std::string, std::string> spedUpClocks(int factor, const std::string& alsoPreload = "");

// Waits up to `seconds` for a condition, checking every 20 ms.
using testsupport::waitFor;

}  // namespace apptest
