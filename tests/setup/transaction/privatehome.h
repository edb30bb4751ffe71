#pragma once

// The built setup run as a user runs it, in a private home with only that home's
// environment (no display), and what that home holds.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"
#include "tests/support/waitfor.h"

namespace races {

namespace fs = std::filesystem;

// strace with its arguments, for a command run under it; a sanitizer's leak check
// cannot run in a traced process, so it is turned off there.
inline std::vector<std::string> underStrace(std::vector<std::string> arguments) {
    std::vector<std::string> argv = {"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0",
                                     "/usr/bin/strace"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

// The distribution disk under test: the build's, or another build's named by
// KX_DISK_UNDER_TEST (to show that these tests fail on an installer without the
// mends they pin).
inline std::string diskUnderTest() {
    const char* other = std::getenv("KX_DISK_UNDER_TEST");
    return other && other[0] == '/' ? other : KX_DISK;
}

struct Outcome {
    int status = -1;  // 128 + the signal for a killed run
    std::string errors;
};

class PrivateHome : public testing::Test {
protected:
    testsupport::TempDir dir;
    fs::path home = dir.path() / "home";
    fs::path runtime = dir.path() / "run";
    fs::path outside = dir.path() / "outside";

    void SetUp() override { freshHome(); }

    // An empty home but for the user's letter; a private runtime folder; a folder
    // outside the home holding the user's other files.
    void freshHome() {
        stopMenuServers();
        fs::remove_all(home);
        fs::remove_all(runtime);
        fs::create_directories(home / "Documents");
        testsupport::writeFile(home / "Documents/letter.txt", "the user's own file\n");
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        fs::create_directories(outside);
    }

    // Ends the menu servers setup started, so that none writes after a killed
    // setup while the next step looks.
    void stopMenuServers() {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(runtime / "kronodex-menu", error)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("server-", 0) == 0) {
                ::kill(std::stoi(name.substr(7)), SIGTERM);
            }
        }
        testsupport::waitFor(10, [&] {
            std::error_code e;
            return !fs::exists(runtime / "kronodex-menu", e) ||
                   fs::is_empty(runtime / "kronodex-menu", e);
        });
    }

    // Starts `argv` (no shell) with the private environment, in the home.
    pid_t start(std::vector<std::string> argv, const fs::path& errors) const {
        std::vector<std::string> command = {"/usr/bin/env", "-i", "PATH=/usr/bin:/bin",
                                            "HOME=" + home.string(),
                                            "XDG_RUNTIME_DIR=" + runtime.string()};
        command.insert(command.end(), argv.begin(), argv.end());
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(home.c_str()) != 0) {
                ::_exit(126);
            }
            std::vector<char*> args;
            for (std::string& arg : command) {
                args.push_back(arg.data());
            }
            args.push_back(nullptr);
            const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int out = ::open("/dev/null", O_WRONLY);
            ::dup2(err, 2);
            ::dup2(out, 1);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        return pid;
    }

    Outcome finish(pid_t pid, const fs::path& errors) const {
        int status = -1;
        ::waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                testsupport::readFile(errors)};
    }

    Outcome run(const std::vector<std::string>& argv) const {
        const fs::path errors = dir.path() / "errors.txt";
        return finish(start(argv, errors), errors);
    }

    // A copy of the distribution disk with `files` added to its [Files] and
    // `dstDirs` to its [DstDirs]; its setup.
    fs::path distribution(const std::vector<std::string>& files,
                          const std::vector<std::string>& dstDirs = {}) {
        const fs::path disk = dir.path() / "disk";
        fs::remove_all(disk);
        fs::copy(diskUnderTest(), disk,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        std::string inf = testsupport::readFile(disk / "SETUP.INF");
        std::string lines;
        for (const std::string& line : files) {
            lines += line + "\r\n";
        }
        inf.insert(inf.find("[PM Info]"), lines);
        lines.clear();
        for (const std::string& line : dstDirs) {
            lines += line + "\r\n";
        }
        inf.insert(inf.find("[Files]"), lines);
        testsupport::writeFile(disk / "SETUP.INF", inf);
        return disk / "setup";
    }

    // Every path under `root` with its bytes (directories with none, links with
    // their target).
    static std::map<std::string, std::string> tree(const fs::path& root) {
        std::map<std::string, std::string> entries;
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(root, error);
             it != fs::recursive_directory_iterator(); it.increment(error)) {
            const fs::path& path = it->path();
            std::string what = "<dir>";
            if (it->is_symlink()) {
                what = "-> " + fs::read_symlink(path).string();
            } else if (it->is_regular_file()) {
                const std::string bytes = testsupport::readFile(path);
                what = bytes.size() <= 200 ? bytes
                                           : std::to_string(bytes.size()) + " bytes, hash " +
                                                 std::to_string(std::hash<std::string>{}(bytes));
            }
            entries[path.string()] = what;
        }
        return entries;
    }
    std::map<std::string, std::string> homeTree() const { return tree(home); }

    // The paths whose presence or content differ, one a line ("" when none).
    static std::string differences(const std::map<std::string, std::string>& now,
                                   const std::map<std::string, std::string>& before) {
        std::string text;
        for (const auto& [path, what] : now) {
            const auto old = before.find(path);
            if (old == before.end()) {
                text += "added " + path + "\n";
            } else if (old->second != what) {
                text += "changed " + path + "\n";
            }
        }
        for (const auto& [path, what] : before) {
            if (!now.count(path)) {
                text += "removed " + path + "\n";
            }
        }
        return text;
    }
};

}  // namespace races
