/*
 * Runs the master side of a pseudo-terminal from a single poll loop. serve() needs a successful
 * open() first; it hands the bytes it reads to onInput(), which cuts them into lines for
 * onCommand(), and that queues a due time for each command to be answered. The wait for the oldest
 * due time becomes the poll timeout, so a delayed answer never stops input from being read. All
 * answers share one delay, which keeps the queue in time order with the earliest at the front.
 */
#include "tools/testmodem/ptymodem.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/asciitext.h"
#include "platform/fileio.h"

namespace {

// Drops blanks everywhere, not just at the ends, so " a t z" becomes "ATZ".
std::string upperTrimmed(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (std::string_view(" \t\r\n\v\f").find(c) == std::string_view::npos) {
            out += platform::upperAscii(c);
        }
    }
    return out;
}

}  // namespace

// Both descriptors start at -1, so this also cleans up after an open() that failed halfway.
PtyModem::~PtyModem() {
    if (slave_ >= 0) {
        ::close(slave_);
    }
    if (master_ >= 0) {
        ::close(master_);
    }
}

bool PtyModem::open() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The slave can be opened only after grantpt() and unlockpt() have succeeded on the master.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        return false;
    }
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        return false;
    }
    slavePath_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    return slave_ >= 0;
}

// A read may end in the middle of a command, so `line_` carries the unfinished part over to the
// next call: "A" followed by "T\r" still makes one "AT". With "AT\r\n" the '\n' ends a second,
// empty line, which onCommand() ignores, so only one answer is queued.
void PtyModem::onInput(const char* data, std::size_t length) {
    if (options_.echo) {
        platform::writeAll(master_, std::string_view(data, length));
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (data[i] == '\r' || data[i] == '\n') {
            onCommand(line_);
            line_.clear();
        } else {
            line_ += data[i];
        }
    }
}

void PtyModem::onCommand(const std::string& command) {
    const std::string word = upperTrimmed(command);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "ATZ" counts, "XAT" does not.
    if (word.rfind("AT", 0) == 0 && !options_.answer.empty()) {
        answersDue_.push_back(Clock::now() + std::chrono::milliseconds(options_.delayMs));
    }
}

void PtyModem::sendDueAnswers() {
    while (!answersDue_.empty() && answersDue_.front() <= Clock::now()) {
        answersDue_.pop_front();
        platform::writeAll(master_, options_.answer);
    }
}

// Gives the timeout for poll(), where -1 waits without limit. Rounding up matters: 0.4 ms left
// becomes 1, whereas 0 would make serve() spin until the answer is due. An overdue answer gives 0.
int PtyModem::msUntilNextAnswer() const {
    if (answersDue_.empty()) {
        return -1;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(answersDue_.front() - Clock::now());
    return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

void PtyModem::serve(int stopFd) {
    while (true) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {stopFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, msUntilNextAnswer());
        if (ready < 0 && errno != EINTR) {
            return;
        }
        if (fds[1].revents != 0) {
            return;
        }
        // Input is tested before hang-up, so bytes that arrived ahead of a hang-up are still read.
        if (fds[0].revents & POLLIN) {
            char buffer[256];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n < 0 && errno != EINTR && errno != EAGAIN) {
                return;
            }
            if (n > 0) {
                onInput(buffer, static_cast<std::size_t>(n));
            }
        } else if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            return;
        }
        sendDueAnswers();
    }
}
