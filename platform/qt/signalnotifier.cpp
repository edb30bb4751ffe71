/*
 * Hands signals to the event loop through one pipe per notifier: writeToPipe() looks up the write
 * end by signal number and writes a byte, and the socket notifier drains the pipe and calls
 * onSignal_. All signals of one notifier share that pipe and callback, so the callback does not
 * learn which one came.
 */
#include "platform/qt/signalnotifier.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <QSocketNotifier>

#include "platform/diagnostics.h"

namespace platform {

namespace {
// The pipe each watched signal's handler writes to. The handler is in place only
// while its notifier is, so it never reads an unset slot.
volatile sig_atomic_t pipeWriteOf[NSIG] = {};

void writeToPipe(int signal) {
    const int saved = errno;
    const char byte = 1;
    // The pipe does not block: when it is full the byte is dropped, but those already in it still
    // wake the reader.
    [[maybe_unused]] const ssize_t n = ::write(pipeWriteOf[signal], &byte, 1);
    errno = saved;
}

void setPipe(const std::vector<int>& watched, int fd) {
    for (const int s : watched) {
        pipeWriteOf[s] = fd;
    }
}
}  // namespace

SignalNotifier::SignalNotifier(std::initializer_list<int> watched, void (*unwatched)(int),
                               const std::string& what, std::function<void()> onSignal)
    : signals_(watched), unwatched_(unwatched), onSignal_(std::move(onSignal)) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        ReportFailure("cannot watch for " + what + ": " + std::strerror(errno));
        setAction(unwatched_);
        return;
    }
    setPipe(signals_, pipe_[1]);
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char buffer[64];
        while (::read(pipe_[0], buffer, sizeof buffer) > 0) {
        }
        if (onSignal_) {
            onSignal_();
        }
    });
    // Installed last, once the slots and the reader are ready for the first byte.
    setAction(writeToPipe);
}

SignalNotifier::~SignalNotifier() {
    // Must come first: the handler would otherwise write to a slot already reset to -1 or to a
    // closed descriptor.
    setAction(unwatched_);
    notifier_.reset();
    setPipe(signals_, -1);
    for (const int fd : pipe_) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void SignalNotifier::setAction(void (*handler)(int)) const {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : signals_) {
        ::sigaction(s, &action, nullptr);
    }
}

}  // namespace platform
