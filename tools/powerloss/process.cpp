/*
 * Each program runs in a forked child whose directory, environment and standard streams are set
 * before exec, while the parent polls for its exit. Run ties the two together: it starts the
 * program, waits up to a limit and leaves the killing to the destructor. Since the child's
 * environment is cleared, whatever it needs, sanitizer options included, has to be passed in env.
 */
#include "tools/powerloss/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace powerloss {

Process::Process(const std::vector<std::string>& argv, const Environment& env,
                 const std::string& cwd, const std::string& outputFile) {
    pid_ = ::fork();
    // The parent leaves here, also when fork fails: pid_ is then -1, so wait returns -1 and the
    // destructor does nothing.
    if (pid_ != 0) {
        return;
    }
    // A group of its own: ending it ends what it started too (strace's tracees).
    ::setpgid(0, 0);
    // Appending lets several runs share one output file.
    const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::dup2(out, 1);
    ::dup2(out, 2);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    if (::chdir(cwd.c_str()) != 0) {
        ::_exit(126);
    }
    ::clearenv();
    for (const auto& [name, value] : env) {
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    // execvp needs a null at the end and searches the PATH set from env above.
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

Process::~Process() {
    if (pid_ > 0) {
        ::kill(-pid_, SIGKILL);  // also what is left of the group once it ended
        wait(10);
    }
}

int Process::wait(double seconds) {
    // A child can be reaped only once, so its status is kept for later calls.
    if (status_ >= 0 || pid_ <= 0) {
        return status_;
    }
    WaitFor(seconds, [&] {
        int raw = 0;
        if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
            // Exit code 3 gives 3; SIGKILL, signal 9, gives 137.
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        }
        return status_ >= 0;
    });
    return status_;
}

Environment SanitizerSettings(bool preloading) {
    Environment env;
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            env[name] = value;
        }
    }
    if (preloading) {
        std::string& asan = env["ASAN_OPTIONS"];
        // Options are joined by colons: "a=1" becomes "a=1:verify_asan_link_order=0", and an empty
        // value gets no leading colon.
        asan += (asan.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
    }
    return env;
}

int Run(const std::vector<std::string>& argv, const Environment& env, const std::string& cwd,
        const std::string& outputFile, double seconds) {
    Process p(argv, env, cwd, outputFile);
    // At the time limit this yields -1, and p's destructor then kills the group.
    return p.wait(seconds);
}

std::vector<std::string> Traced(const std::string& traceFile, std::vector<std::string> argv) {
    // The large -s keeps strace from cutting written data short, and "--" keeps the program's own
    // options from being read as strace's.
    std::vector<std::string> traced = {
        "strace",
        "-f",
        "-qq",
        "-y",
        "-xx",
        "-s",
        "16777216",
        "-o",
        traceFile,
        "-e",
        "trace=open,openat,openat2,write,pwrite64,writev,pwritev,pwritev2,lseek,ftruncate,"
        "fsync,fdatasync,sync_file_range,close,rename,renameat,renameat2,unlink,unlinkat,"
        "rmdir,mkdir,mkdirat,link,linkat",
        "--"};
    traced.insert(traced.end(), argv.begin(), argv.end());
    return traced;
}

std::string ReadFile(const std::string& path) {
    // A file that can't be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace powerloss
