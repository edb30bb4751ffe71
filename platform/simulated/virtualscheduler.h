#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "platform/simulated/simulatedclock.h"
#include "platform/timers.h"

namespace platform {

// Timers and posted messages in virtual time: advance() fires due timers in time
// order, moving the simulated clock to each one, and delivers posted messages
// between them. Re-entrant: a handler (a dialog script, say) may advance further.
class VirtualScheduler final : public TimerHost {
public:
    explicit VirtualScheduler(SimulatedClock& clock) : clock_(clock) {}

    void setTarget(MessageTarget* target) override { target_ = target; }
    bool setTimer(unsigned id, unsigned periodMs) override;
    void killTimer(unsigned id) override;
    bool timerActive(unsigned id) const override;
    void postMessage(unsigned message, WParam wParam, LParam lParam) override;
    void postQuit(int exitCode) override;

    // Runs virtual time forward by `ms`.
    void advanceMs(std::int64_t ms);
    void advanceSeconds(std::int64_t seconds) { advanceMs(seconds * 1000); }
    // Delivers the posted messages now waiting.
    void runPending();
    // Calls `action` when virtual time reaches `atMs` (milliseconds of the clock's
    // monotonic count, which timers follow as real ones do).
    void at(std::int64_t atMs, std::function<void()> action);

    // Makes later setTimer calls fail, as a system out of timers does.
    void setTimersFail(bool fail) { timersFail_ = fail; }
    // Makes later setTimer calls for timer `id` alone fail.
    void setTimerFails(unsigned id) { failingTimers_.insert(id); }
    std::optional<int> quitCode() const { return quitCode_; }
    // A new run of the program after the last one quit or was killed: forgets
    // the quit, the timers and the messages posted.
    void startNewRun() {
        quitCode_.reset();
        timers_.clear();
        posted_.clear();
    }
    unsigned timerPeriod(unsigned id) const;

private:
    struct Timer {
        unsigned periodMs;
        std::int64_t dueMs;
    };
    struct Posted {
        unsigned message;
        WParam wParam;
        LParam lParam;
    };

    SimulatedClock& clock_;
    MessageTarget* target_ = nullptr;
    std::map<unsigned, Timer> timers_;
    std::multimap<std::int64_t, std::function<void()>> actions_;
    std::deque<Posted> posted_;
    bool timersFail_ = false;
    std::set<unsigned> failingTimers_;
    std::optional<int> quitCode_;
};

}  // namespace platform
