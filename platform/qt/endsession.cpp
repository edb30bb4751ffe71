/*
 * Carries a signal from its handler to the event loop through a pipe. onSignal writes one byte to
 * the descriptor in signalPipeWrite, a global because a handler gets no context pointer; the
 * socket notifier wakes on the read end, drains it and calls onEnd_. The constructor installs the
 * handlers last, when the pipe, the global and the notifier are ready, and the destructor undoes
 * the steps in reverse.
 */
#include "platform/qt/endsession.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <QSocketNotifier>

#include "platform/diagnostics.h"

namespace platform {

namespace {
int signalPipeWrite = -1;

void onSignal(int) {
    // write may change errno, and the signal can interrupt code that is about to read it.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipeWrite, &byte, 1);
    errno = saved;
}

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
}  // namespace

EndSessionNotifier::EndSessionNotifier(std::function<void()> onEnd) : onEnd_(std::move(onEnd)) {
    // Neither end blocks: a full pipe cannot stall the handler, and the draining read fails once
    // the pipe is empty instead of waiting.
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        // The signals keep their default action: the end of the session ends the
        // program without its close.
        ReportFailure(std::string("cannot watch for the end of the session: ") +
                      std::strerror(errno));
        return;
    }
    signalPipeWrite = pipe_[1];
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char buffer[64];
        // Signals that pile up before the loop runs leave several bytes; reading them all turns
        // them into one onEnd_ call.
        while (::read(pipe_[0], buffer, sizeof buffer) > 0) {
        }
        if (onEnd_) {
            onEnd_();
        }
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : kSignals) {
        ::sigaction(s, &action, nullptr);
    }
}

EndSessionNotifier::~EndSessionNotifier() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (const int s : kSignals) {
        ::sigaction(s, &action, nullptr);
    }
    notifier_.reset();
    signalPipeWrite = -1;
    for (const int fd : pipe_) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

}  // namespace platform
