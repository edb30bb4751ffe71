/*
 * Runs timers, posted messages and timed actions on a simulated clock. advanceMs() hops from one
 * due event to the next, moving the clock to each before running it, and empties the message queue
 * before each hop. A quit code stops delivery and ends the advance early, with the clock where it
 * stands.
 */
#include "platform/simulated/virtualscheduler.h"

#include <algorithm>

namespace platform {

bool VirtualScheduler::setTimer(unsigned id, unsigned periodMs) {
    if (timersFail_ || failingTimers_.count(id) != 0) {
        return false;
    }
    // A period of 0 becomes 1 ms; otherwise the timer would stay due at the same moment and
    // advanceMs() would not end.
    const unsigned period = std::max(periodMs, 1u);
    timers_[id] = Timer{period, clock_.monotonicMs() + period};
    return true;
}

void VirtualScheduler::killTimer(unsigned id) {
    timers_.erase(id);
}

bool VirtualScheduler::timerActive(unsigned id) const {
    return timers_.count(id) != 0;
}

unsigned VirtualScheduler::timerPeriod(unsigned id) const {
    const auto it = timers_.find(id);
    return it == timers_.end() ? 0 : it->second.periodMs;
}

void VirtualScheduler::postMessage(unsigned message, WParam wParam, LParam lParam) {
    posted_.push_back({message, wParam, lParam});
}

void VirtualScheduler::postQuit(int exitCode) {
    // The first exit code is kept; later calls change nothing.
    if (!quitCode_) {
        quitCode_ = exitCode;
    }
}

void VirtualScheduler::at(std::int64_t atMs, std::function<void()> action) {
    actions_.emplace(atMs, std::move(action));
}

void VirtualScheduler::runPending() {
    while (!posted_.empty() && !quitCode_) {
        // Copied and removed before dispatch, since the handler may post more messages, which this
        // same loop then delivers.
        const Posted p = posted_.front();
        posted_.pop_front();
        if (target_) {
            target_->dispatch(p.message, p.wParam, p.lParam);
        }
    }
}

void VirtualScheduler::advanceMs(std::int64_t ms) {
    const std::int64_t end = clock_.monotonicMs() + ms;
    for (;;) {
        runPending();
        if (quitCode_) {
            return;
        }
        // The earliest due event at or before the end.
        std::int64_t nextMs = end + 1;
        unsigned timerId = 0;
        bool isTimer = false;
        for (const auto& [id, timer] : timers_) {
            if (timer.dueMs < nextMs) {
                nextMs = timer.dueMs;
                timerId = id;
                isTimer = true;
            }
        }
        // The comparison is strict, so a timer due at the same moment as an action goes first.
        if (!actions_.empty() && actions_.begin()->first < nextMs) {
            nextMs = actions_.begin()->first;
            isTimer = false;
        }
        if (nextMs > end) {
            break;
        }
        // An event already overdue runs at the present time; the clock is not moved back.
        if (nextMs > clock_.monotonicMs()) {
            clock_.advanceMs(nextMs - clock_.monotonicMs());
        }
        if (!isTimer) {
            // Taken out of the queue before it runs, so the action can schedule others.
            auto action = std::move(actions_.begin()->second);
            actions_.erase(actions_.begin());
            action();
            continue;
        }
        // The next due time is set before the handler runs, so a handler that
        // restarts its timer wins; a late timer fires once, with no backlog.
        auto& timer = timers_[timerId];
        // A timer of 100 ms due at 100 but reached at 350 is next due at 450.
        timer.dueMs = clock_.monotonicMs() + timer.periodMs;
        if (target_) {
            target_->dispatch(WM_TIMER, timerId, 0);
        }
    }
    // A handler may have moved the clock past the end already, so only a remaining gap is filled.
    if (end > clock_.monotonicMs()) {
        clock_.advanceMs(end - clock_.monotonicMs());
    }
}

}  // namespace platform
