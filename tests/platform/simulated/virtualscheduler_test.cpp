/*
 * Checks the scheduler that runs timers and posted messages on a simulated clock. advanceMs goes
 * from one due timer to the next, sets the clock to that moment and dispatches to the target, so
 * handlers see the right time. Handlers may post, restart timers, advance again or quit, and the
 * tests compare the times at which the Recorder saw things. Clock and target have to be connected
 * first, which SetUp does.
 */
#include "platform/simulated/virtualscheduler.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

// Logs what is dispatched together with the simulated time. For WM_TIMER the timer's id from
// wParam is stored in place of the message number.
struct Recorder : MessageTarget {
    SimulatedClock* clock = nullptr;
    std::vector<std::pair<std::int64_t, unsigned>> seen;  // (ms, message or timer id)
    std::function<void(unsigned, WParam)> onMessage;
    long dispatch(unsigned message, WParam w, LParam) override {
        seen.emplace_back(clock->nowMs(), message == WM_TIMER ? static_cast<unsigned>(w) : message);
        // The hook runs after the entry is stored, so whatever a nested advance dispatches is
        // logged behind the message that caused it.
        if (onMessage) {
            onMessage(message, w);
        }
        return 0;
    }
};

class SchedulerTest : public testing::Test {
protected:
    // The clock starts at 1000 seconds, so the times in milliseconds begin at 1000000.
    SimulatedClock clock{1000};
    VirtualScheduler scheduler{clock};
    Recorder target;
    void SetUp() override {
        target.clock = &clock;
        scheduler.setTarget(&target);
    }
};

TEST_F(SchedulerTest, TimersFireInTimeOrderAndMoveTheClock) {
    scheduler.setTimer(1, 1500);
    scheduler.setTimer(2, 1000);
    scheduler.advanceMs(3000);
    // Timer 2 fires after 1000, 2000 and 3000 ms, timer 1 after 1500 and 3000. Both are due at the
    // last moment, and timer 1 comes first there.
    const std::vector<std::pair<std::int64_t, unsigned>> expected = {
        {1001000, 2}, {1001500, 1}, {1002000, 2}, {1003000, 1}, {1003000, 2}};
    EXPECT_EQ(target.seen, expected);
    EXPECT_EQ(clock.now(), 1003);
}

TEST_F(SchedulerTest, PostedMessagesComeBeforeTheNextTimer) {
    scheduler.setTimer(1, 1000);
    target.onMessage = [&](unsigned m, WParam) {
        if (m == WM_TIMER) {
            scheduler.postMessage(WM_USER + 2, 0, 0);
        }
    };
    scheduler.advanceMs(2000);
    // Two ticks and the message posted by each make four entries, the message following its tick
    // at the same time.
    ASSERT_EQ(target.seen.size(), 4u);
    EXPECT_EQ(target.seen[1], std::make_pair<std::int64_t>(1001000, WM_USER + 2));
}

TEST_F(SchedulerTest, RestartingATimerFromItsHandlerChangesThePeriod) {
    scheduler.setTimer(3, 1000);
    target.onMessage = [&](unsigned, WParam id) {
        scheduler.killTimer(3);
        scheduler.setTimer(static_cast<unsigned>(id), 5000);
    };
    scheduler.advanceMs(7000);
    ASSERT_EQ(target.seen.size(), 2u);
    // Fired at 1001000 and restarted with 5000 ms, the timer is next due at 1006000. Another tick
    // at 1011000 would lie beyond the end of the advance at 1007000.
    EXPECT_EQ(target.seen[1].first, 1006000);
}

TEST_F(SchedulerTest, NestedAdvanceFromAHandler) {
    scheduler.setTimer(1, 1000);
    bool nested = false;
    target.onMessage = [&](unsigned, WParam) {
        if (!nested) {
            nested = true;
            // Started at 1001000, this runs to 1003500 and delivers the ticks at 1002000 and
            // 1003000 while the first handler is still active. The outer advance then delivers the
            // last two. The flag keeps those ticks from nesting again.
            scheduler.advanceMs(2500);  // a modal dialog open for 2.5 s
        }
    };
    scheduler.advanceMs(5000);
    std::vector<std::int64_t> times;
    for (const auto& s : target.seen) {
        times.push_back(s.first);
    }
    // The outer advance still ends 5 s after it began.
    EXPECT_EQ(times, (std::vector<std::int64_t>{1001000, 1002000, 1003000, 1004000, 1005000}));
}

TEST_F(SchedulerTest, QuitStopsDeliveryAndFailingTimers) {
    scheduler.setTimersFail(true);
    EXPECT_FALSE(scheduler.setTimer(1, 1000));
    scheduler.setTimersFail(false);
    scheduler.setTimer(1, 1000);
    // The quit comes from the first tick, so the four that would follow within the 5 s are not
    // delivered.
    target.onMessage = [&](unsigned, WParam) { scheduler.postQuit(0); };
    scheduler.advanceMs(5000);
    EXPECT_EQ(target.seen.size(), 1u);
    EXPECT_EQ(scheduler.quitCode(), 0);
}

}  // namespace
