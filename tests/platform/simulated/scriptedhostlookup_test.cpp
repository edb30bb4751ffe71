/*
 * Checks a host lookup whose outcomes are scripted per name and fall due on a simulated clock, so
 * the tests need neither real waiting nor an event loop. A test queues scripts, starts requests,
 * advances the clock and calls deliverDue, which hands the replies that are due to their handlers.
 * Requests for a name use up its scripts in order, and a name without a script is never answered.
 */
#include "platform/simulated/scriptedhostlookup.h"

#include <gtest/gtest.h>

#include "platform/simulated/simulatedclock.h"

using platform::ScriptedHostLookup;

namespace {

// The answers the lookup gives, in their order.
struct RecordedReplies {
    platform::LookupReplyHandler handler() {
        // Keeps just the handle and error as a pair, so whole sequences of replies can be compared
        // with ==.
        return [this](const platform::LookupReply& r) { posted.push_back({r.handle, r.error}); };
    }
    std::vector<std::pair<int, unsigned>> posted;  // handle, error
};

TEST(ScriptedHostLookup, RepliesFallDueOnTheSimulatedClock) {
    platform::SimulatedClock clock;
    RecordedReplies poster;
    ScriptedHostLookup lookup(clock);
    const platform::HostEntry entry{"dialup.example.net", {{10, 0, 0, 7}}};
    // In request order: the first never answers, the second fails with 11001 after 500 ms, the
    // third and fourth both get the answer after 2000 ms.
    lookup.script("host", ScriptedHostLookup::never());
    lookup.script("host", ScriptedHostLookup::failure(11001, 500));
    lookup.script("host", ScriptedHostLookup::answer(entry, 2000));

    const int first = lookup.startLookup("host", poster.handler());
    const int second = lookup.startLookup("host", poster.handler());
    const int third = lookup.startLookup("host", poster.handler());
    const int fourth = lookup.startLookup("host", poster.handler());  // the last script repeats
    const int unscripted = lookup.startLookup("other", poster.handler());
    // The due ticks are 500, 2000 and 2000; requests that never answer do not take part in the
    // minimum.
    EXPECT_EQ(lookup.nextDueTick(), 500u);

    // Tests the exact boundary: nothing at tick 499, the failure at tick 500.
    clock.advanceMs(499);
    lookup.deliverDue();
    EXPECT_TRUE(poster.posted.empty());
    clock.advanceMs(1);
    lookup.deliverDue();
    EXPECT_EQ(poster.posted, (std::vector<std::pair<int, unsigned>>{{second, 11001}}));
    EXPECT_TRUE(lookup.takeReply(second).officialName.empty());

    lookup.cancel(fourth);
    // Tick 10500 is past the due tick of both remaining answers, so only the cancellation keeps
    // the fourth quiet.
    clock.advanceMs(10000);
    lookup.deliverDue();
    EXPECT_EQ(poster.posted.back(), (std::pair<int, unsigned>{third, 0}));
    EXPECT_EQ(poster.posted.size(), 2u) << "cancelled and never-answering requests stay quiet";
    EXPECT_EQ(lookup.takeReply(third).addresses, entry.addresses);

    EXPECT_EQ(lookup.outstanding(), 2u);  // first and unscripted
    lookup.cancelAll();
    EXPECT_EQ(lookup.outstanding(), 0u);
    // The single cancel comes first, then those of cancelAll in the order the requests were
    // started.
    EXPECT_EQ(lookup.cancels(), (std::vector<int>{fourth, first, unscripted}));
    ASSERT_EQ(lookup.requests().size(), 5u);
    EXPECT_EQ(lookup.requests()[4].name, "other");
}

TEST(ScriptedHostLookup, WakeUpTellsWhenEachAnsweringRequestFallsDue) {
    platform::SimulatedClock clock;
    RecordedReplies poster;
    ScriptedHostLookup lookup(clock);
    std::vector<std::uint32_t> wakeUps;
    lookup.setWakeUp([&](std::uint32_t afterMs) { wakeUps.push_back(afterMs); });
    lookup.script("host",
                  ScriptedHostLookup::answer({"dialup.example.net", {{10, 0, 0, 7}}}, 1500));
    lookup.script("bad", ScriptedHostLookup::failure(11004));

    const int answered = lookup.startLookup("host", poster.handler());
    const int failed = lookup.startLookup("bad", poster.handler());
    lookup.startLookup("silent", poster.handler());
    // The wake-up is called during startLookup with the delay from that moment; a failure scripted
    // without a delay gives 0.
    EXPECT_EQ(wakeUps, (std::vector<std::uint32_t>{1500, 0}))
        << "a lookup that never answers wakes nobody";

    // The clock has not moved, so only the failure with no delay is due, although the other
    // request was started before it.
    lookup.deliverDue();
    EXPECT_EQ(poster.posted, (std::vector<std::pair<int, unsigned>>{{failed, 11004}}));
    clock.advanceMs(wakeUps[0]);
    lookup.deliverDue();
    EXPECT_EQ(poster.posted.back(), (std::pair<int, unsigned>{answered, 0}));
}

}  // namespace
