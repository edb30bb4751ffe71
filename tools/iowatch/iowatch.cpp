// Preloaded into a process under test (LD_PRELOAD=kx_iowatch.so). Watches one
// file, named without its directory in IOWATCH_NAME (compared without regard to
// case; default "Kronodex.ini"):
// - counts the opens of that file, the renames onto it and every fsync and
//   fdatasync of the process, and writes "opens N\nrenames N\nsyncs N\n" to the
//   file IOWATCH_REPORT when the process exits;
// - with IOWATCH_KILL_AFTER_RENAME=N, kills the process with SIGKILL right after
//   its Nth rename onto the file has completed, as a crash at that moment would;
// - with IOWATCH_KILL_AFTER_SYNC=N, kills it right after its Nth fsync or
//   fdatasync of a second file, named in IOWATCH_SYNC_NAME (default
//   "Kronodex.DAT"), has returned; with IOWATCH_THEN_RENAMES=M as well, only
//   after the Mth rename onto the watched file that follows that sync. So a
//   test stops the program after each write of a sequence that begins with an
//   append to a log;
// - with IOWATCH_STOP_AT_OPEN=N, stops the process (SIGSTOP) just before its Nth
//   open of the file, so that a test holds it still at a known moment and
//   continues it with SIGCONT.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<long> opens{0};
std::atomic<long> renames{0};
std::atomic<long> syncs{0};
std::atomic<long> namedSyncs{0};
std::atomic<long> renamesAfterSync{0};

const char* watchedName() {
    const char* name = getenv("IOWATCH_NAME");
    return name && *name ? name : "Kronodex.ini";
}

bool isWatched(const char* path) {
    if (!path) {
        return false;
    }
    const char* slash = strrchr(path, '/');
    return strcasecmp(slash ? slash + 1 : path, watchedName()) == 0;
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

long numberFrom(const char* variable) {
    const char* text = getenv(variable);
    return text && *text ? atol(text) : -1;
}

// Whether descriptor `fd` is open on the file IOWATCH_SYNC_NAME.
bool isSyncWatched(int fd) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) {
        return false;
    }
    path[n] = '\0';
    const char* wanted = getenv("IOWATCH_SYNC_NAME");
    const char* slash = strrchr(path, '/');
    return strcasecmp(slash ? slash + 1 : path, wanted && *wanted ? wanted : "Kronodex.DAT") == 0;
}

// Once the chosen sync and then the chosen number of renames after it are done.
void killIfDue() {
    const long sync = numberFrom("IOWATCH_KILL_AFTER_SYNC");
    const long then = std::max(0L, numberFrom("IOWATCH_THEN_RENAMES"));
    if (sync > 0 && namedSyncs.load() == sync && renamesAfterSync.load() == then) {
        kill(getpid(), SIGKILL);
    }
}

void afterSync(int fd) {
    ++syncs;
    if (numberFrom("IOWATCH_KILL_AFTER_SYNC") > 0 && isSyncWatched(fd)) {
        ++namedSyncs;
        renamesAfterSync = 0;
        killIfDue();
    }
}

void countOpen(const char* path) {
    if (isWatched(path)) {
        const long n = ++opens;
        if (numberFrom("IOWATCH_STOP_AT_OPEN") == n) {
            kill(getpid(), SIGSTOP);  // held still until the test continues it
        }
    }
}

void afterRename(int result, const char* target) {
    if (result != 0 || !isWatched(target)) {
        return;
    }
    const long n = ++renames;
    if (numberFrom("IOWATCH_KILL_AFTER_RENAME") == n) {
        kill(getpid(), SIGKILL);
    }
    if (namedSyncs.load() > 0) {
        ++renamesAfterSync;
        killIfDue();
    }
}

bool takesMode(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

__attribute__((destructor)) void writeReport() {
    const char* report = getenv("IOWATCH_REPORT");
    if (!report || !*report) {
        return;
    }
    char text[128];
    const int length = snprintf(text, sizeof text, "opens %ld\nrenames %ld\nsyncs %ld\n",
                                opens.load(), renames.load(), syncs.load());
    using OpenFn = int (*)(const char*, int, ...);
    const int fd = real<OpenFn>("open")(report, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (write(fd, text, static_cast<size_t>(length)) < 0) {
            // nothing to be done at exit
        }
        close(fd);
    }
}

}  // namespace

#define IOWATCH_OPEN(name)                                                     \
    extern "C" int name(const char* path, int flags, ...) {                    \
        mode_t mode = 0;                                                       \
        if (takesMode(flags)) {                                                \
            va_list args;                                                      \
            va_start(args, flags);                                             \
            mode = static_cast<mode_t>(va_arg(args, int));                     \
            va_end(args);                                                      \
        }                                                                      \
        countOpen(path);                                                       \
        return real<int (*)(const char*, int, ...)>(#name)(path, flags, mode); \
    }

#define IOWATCH_OPENAT(name)                                                             \
    extern "C" int name(int dir, const char* path, int flags, ...) {                     \
        mode_t mode = 0;                                                                 \
        if (takesMode(flags)) {                                                          \
            va_list args;                                                                \
            va_start(args, flags);                                                       \
            mode = static_cast<mode_t>(va_arg(args, int));                               \
            va_end(args);                                                                \
        }                                                                                \
        countOpen(path);                                                                 \
        return real<int (*)(int, const char*, int, ...)>(#name)(dir, path, flags, mode); \
    }

IOWATCH_OPEN(open)
IOWATCH_OPEN(open64)
IOWATCH_OPENAT(openat)
IOWATCH_OPENAT(openat64)

extern "C" int __open_2(const char* path, int flags) {
    countOpen(path);
    return real<int (*)(const char*, int)>("__open_2")(path, flags);
}

extern "C" int __open64_2(const char* path, int flags) {
    countOpen(path);
    return real<int (*)(const char*, int)>("__open64_2")(path, flags);
}

extern "C" FILE* fopen(const char* path, const char* mode) {
    countOpen(path);
    return real<FILE* (*)(const char*, const char*)>("fopen")(path, mode);
}

extern "C" FILE* fopen64(const char* path, const char* mode) {
    countOpen(path);
    return real<FILE* (*)(const char*, const char*)>("fopen64")(path, mode);
}

extern "C" int fsync(int fd) {
    const int result = real<int (*)(int)>("fsync")(fd);
    afterSync(fd);
    return result;
}

extern "C" int fdatasync(int fd) {
    const int result = real<int (*)(int)>("fdatasync")(fd);
    afterSync(fd);
    return result;
}

extern "C" int rename(const char* from, const char* to) {
    const int result = real<int (*)(const char*, const char*)>("rename")(from, to);
    afterRename(result, to);
    return result;
}

extern "C" int renameat(int fromDir, const char* from, int toDir, const char* to) {
    const int result =
        real<int (*)(int, const char*, int, const char*)>("renameat")(fromDir, from, toDir, to);
    afterRename(result, to);
    return result;
}

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    const int result = real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(
        fromDir, from, toDir, to, flags);
    afterRename(result, to);
    return result;
}
