/*
 * Runs the built program as a child process in a private folder, with an environment built from
 * scratch, and collects its output and exit status. The constructor forks and execs; wait() polls
 * for the exit and remembers it, and signal() and the destructor rely on that to leave a finished
 * process alone. The free functions supply settings, paths and clock variables that fit the
 * constructor's defaults.
 */
#include "tests/meter/app/meterprocess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "tests/support/tempdir.h"

namespace apptest {

MeterProcess::MeterProcess(const std::filesystem::path& dir, std::vector<std::string> args,
                           const std::map<std::string, std::string>& env,
                           std::vector<std::string> prefix,
                           const std::filesystem::path& workingDir) {
    static int counter = 0;
    outputFile_ = dir / ("stdout" + std::to_string(counter) + ".txt");
    errorFile_ = dir / ("stderr" + std::to_string(counter++) + ".txt");
    std::map<std::string, std::string> environment = {
        {"HOME", (dir / "home").string()},
        {"XDG_CONFIG_HOME", (dir / "config").string()},
        {"XDG_RUNTIME_DIR", (dir / "runtime").string()},
        {"XDG_DATA_HOME", (dir / "data").string()},
        {"XDG_CACHE_HOME", (dir / "cache").string()},
        {"TZ", "UTC"},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"PATH", "/usr/bin:/bin"},
    };
    // Sanitizer settings (suppressions among them) reach the program too.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            environment[name] = value;
        }
    }
    // The caller's values win over the defaults, and an empty one removes the variable, since the
    // child skips empty values.
    for (const auto& [k, v] : env) {
        environment[k] = v;
    }
    std::filesystem::create_directories(dir / "runtime");
    std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);
    // The meter keeps its log in its state folder, as a user's does: started
    // from `dir`, which is not that folder.
    if (!env.contains("XDG_STATE_HOME")) {
        environment["XDG_STATE_HOME"] = (dir / "state").string();
    }
    const std::filesystem::path cwd = workingDir.empty() ? dir : workingDir;
    pid_ = ::fork();
    if (pid_ == 0) {
        // Opened before the chdir, so a relative folder still resolves from the parent's working
        // directory.
        const int err = ::open(errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        const int out = ::open(outputFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        if (::chdir(cwd.c_str()) != 0) {
            ::_exit(126);
        }
        ::clearenv();
        for (const auto& [k, v] : environment) {
            if (!v.empty()) {
                ::setenv(k.c_str(), v.c_str(), 1);
            }
        }
        // The pointers refer to strings that must live until execv, which does no PATH search: the
        // first word has to be a path.
        std::vector<char*> argv;
        for (auto& word : prefix) {
            argv.push_back(word.data());
        }
        std::string binary = KRONODEX_BINARY;
        argv.push_back(binary.data());
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
}

MeterProcess::~MeterProcess() {
    if (wait(0) < 0) {
        signal(SIGKILL);
        wait(5);
    }
}

// A negative result means the exit is not collected yet. A death by signal gives 128 plus its
// number, so SIGKILL gives 137. The status is kept because a child can be reaped only once.
int MeterProcess::wait(double seconds) {
    if (status_ >= 0 || pid_ <= 0) {
        return status_;
    }
    waitFor(seconds, [&] {
        int raw = 0;
        if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        }
        return status_ >= 0;
    });
    return status_;
}

// Once the child is reaped its pid may be reused, and after a failed fork it is -1, which kill()
// takes as every process it may signal.
void MeterProcess::signal(int sig) {
    if (status_ < 0 && pid_ > 0) {
        ::kill(pid_, sig);
    }
}

std::filesystem::path StateFolder(const std::filesystem::path& dir) {
    return dir / "state" / "kronodex";
}

std::filesystem::path StateLog(const std::filesystem::path& dir) {
    return StateFolder(dir) / "Kronodex.DAT";
}

// `status` must end in a newline if `moreSections` follows with its own header. The date is
// today's in UTC, like the program's default TZ; months count from 0, so December is 11.
std::string SettingsText(const std::filesystem::path& dir, const std::string& status,
                         const std::string& moreSections) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    std::string text = "[Service]\niMonthIndex=" + std::to_string(t.tm_mon) +
                       "\niDayOfMonth=" + std::to_string(t.tm_mday) +
                       "\niYear=" + std::to_string(t.tm_year + 1900) +
                       "\niDaysInMonth=31\n[Comm Port]\nnComPort=1\n";
    for (int n = 1; n <= 4; ++n) {
        text += "Device" + std::to_string(n) + "=" +
                (dir / ("no-ttyS" + std::to_string(n))).string() + "\n";
    }
    return text + "[Status]\n" + status + moreSections;
}

std::string MeterProcess::output() const {
    return testsupport::readFile(outputFile_);
}

std::string asanOptionsBesidePreloads() {
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    // The preloaded libraries come before the sanitizer runtime.
    return asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0";
}

// The ASAN_OPTIONS entry replaces the one the constructor inherits, so it carries the inherited
// text along. A factor of 20 gives "+0 x20": no offset, twenty times the speed.
std::map<std::string, std::string> spedUpClocks(int factor, const std::string& alsoPreload) {
    std::string preload = KX_FAKETIME_LIBRARY;
    if (!alsoPreload.empty()) {
        preload += ":" + alsoPreload;
    }
    return {{"LD_PRELOAD", preload},
            {"FAKETIME", "+0 x" + std::to_string(factor)},
            {"ASAN_OPTIONS", asanOptionsBesidePreloads()}};
}

// Each call overwrites the same member, so the text behind an earlier reference changes.
const std::string& MeterProcess::errors() {
    errors_ = testsupport::readFile(errorFile_);
    return errors_;
}

}  // namespace apptest
