// testmodem: a modem stand-in on a pseudo-terminal, for tests and benchmarks.
// Prints the slave device's path on the first line of its output, then answers
// "AT" on it until its standard input closes or it is told to stop.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/posix/uucplock.h"
#include "tools/testmodem/ptymodem.h"

namespace {

void usage() {
    std::fputs(
        "usage: testmodem [--echo] [--answer=ok|zero|lower|none] [--delay=MS] [--lock-dir=DIR]\n"
        "  --echo          send each command back before answering\n"
        "  --answer=ok     answer \"OK\\r\\n\" (default); zero: \"0\\r\"; lower: \"ok\\r\\n\";\n"
        "                  none: stay silent\n"
        "  --delay=MS      answer MS milliseconds after the command\n"
        "  --lock-dir=DIR  hold a UUCP lock on the device in DIR, as a dialer would\n",
        stderr);
}

// Turns the word after "--answer=" into the exact bytes to send. "none" gives an empty string,
// which PtyModem treats as silence; an unknown word returns false and leaves `answer` as it was.
bool parseAnswer(std::string_view word, std::string& answer) {
    if (word == "ok") {
        answer = "OK\r\n";
    } else if (word == "zero") {
        answer = "0\r";
    } else if (word == "lower") {
        answer = "ok\r\n";
    } else if (word == "none") {
        answer.clear();
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    PtyModem::Options options;
    std::string lockDir;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--echo") {
            options.echo = true;
        } else if (arg.starts_with("--answer=")) {
            if (!parseAnswer(arg.substr(9), options.answer)) {
                usage();
                return 2;
            }
        } else if (arg.starts_with("--delay=")) {
            // The offset skips the eight characters of "--delay=", so "--delay=50" gives 50. Text
            // that does not start with a number gives 0, an immediate answer.
            options.delayMs = std::atoi(argv[i] + 8);
        } else if (arg.starts_with("--lock-dir=")) {
            lockDir = std::string(arg.substr(11));
        } else {
            usage();
            return 2;
        }
    }
    PtyModem modem(options);
    if (!modem.open()) {
        std::perror("testmodem: cannot open a pseudo-terminal");
        return 1;
    }
    // The lock needs the slave's path, so it can only be built after open(). Being declared after
    // `modem`, it is also destroyed first, while the pseudo-terminal is still open.
    std::optional<platform::UucpLock> lock;
    if (!lockDir.empty()) {
        lock.emplace(lockDir, modem.slavePath());
        if (lock->acquire() != platform::UucpLock::Result::kAcquired) {
            std::fputs("testmodem: cannot take the lock\n", stderr);
            return 1;
        }
    }
    // Printed only once the device is open and any lock is held, so a reader that gets this line
    // can go straight on to use the path.
    std::printf("%s\n", modem.slavePath().c_str());
    // Stdout is fully buffered when it is a pipe. Without the flush the path would stay in the
    // buffer while serve() runs, and TestModemProcess would time out waiting for it.
    std::fflush(stdout);
    modem.serve(STDIN_FILENO);
    return 0;
}
