/*
 * Carries SIGUSR1 from the signal handler to the event loop through a pipe: the handler writes a
 * byte, the socket notifier wakes, drains the pipe and calls onRequest_. The handler finds the
 * pipe through a file-wide descriptor, so one object at a time can be served.
 */
#include "platform/qt/panelrequest.h"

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
int requestPipeWrite = -1;

void onRequestSignal(int) {
    // write() may change errno under the code the signal interrupted.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(requestPipeWrite, &byte, 1);
    errno = saved;
}

void setAction(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &action, nullptr);
}
}  // namespace

PanelRequestNotifier::PanelRequestNotifier(std::function<void()> onRequest)
    : onRequest_(std::move(onRequest)) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        ReportFailure(std::string("cannot watch for requests of the control panel: ") +
                      std::strerror(errno));
        setAction(SIG_IGN);
        return;
    }
    requestPipeWrite = pipe_[1];
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char buffer[64];
        // Emptied whole, so three signals that arrive before the loop runs give one call.
        while (::read(pipe_[0], buffer, sizeof buffer) > 0) {
        }
        if (onRequest_) {
            onRequest_();
        }
    });
    setAction(onRequestSignal);
}

PanelRequestNotifier::~PanelRequestNotifier() {
    // The handler goes first, so it cannot write to a descriptor closed below.
    setAction(SIG_IGN);
    notifier_.reset();
    requestPipeWrite = -1;
    for (const int fd : pipe_) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

}  // namespace platform
