/*
 * Runs numbered timers and posted messages on Qt's event loop, both ending in a dispatch to
 * target_. A QTimer is made on the first use of its id and then kept: killTimer and postQuit stop
 * it, and setTimer starts it again. target_ is read when an event is delivered, so one that
 * arrives while no target is set is dropped.
 */
#include "platform/qt/qttimerhost.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace platform {

QtTimerHost::QtTimerHost() = default;
QtTimerHost::~QtTimerHost() = default;

bool QtTimerHost::setTimer(unsigned id, unsigned periodMs) {
    auto& timer = timers_[id];
    // The timeout is connected just once per id; a second connection would dispatch WM_TIMER twice
    // a tick.
    if (!timer) {
        timer = std::make_unique<QTimer>();
        QObject::connect(timer.get(), &QTimer::timeout, &context_, [this, id] {
            if (target_) {
                target_->dispatch(WM_TIMER, id, 0);
            }
        });
    }
    // Starting a running timer restarts it with the new period.
    timer->start(static_cast<int>(periodMs));
    return timer->isActive();
}

void QtTimerHost::killTimer(unsigned id) {
    const auto it = timers_.find(id);
    if (it != timers_.end()) {
        it->second->stop();
    }
}

bool QtTimerHost::timerActive(unsigned id) const {
    const auto it = timers_.find(id);
    return it != timers_.end() && it->second->isActive();
}

void QtTimerHost::postMessage(unsigned message, WParam wParam, LParam lParam) {
    QMetaObject::invokeMethod(
        &context_,
        [this, message, wParam, lParam] {
            if (target_) {
                target_->dispatch(message, wParam, lParam);
            }
        },
        Qt::QueuedConnection);
}

void QtTimerHost::postQuit(int exitCode) {
    for (auto& [id, timer] : timers_) {
        timer->stop();
    }
    QCoreApplication::exit(exitCode);
}

}  // namespace platform
