// Connection detection told as stories: carrier, dialer window, address seek.
#include "meter/engine/detection.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/simulated/simulatednetworkconnections.h"
#include "platform/simulated/simulatednetworkinterfaces.h"
#include "tests/meter/engine/meterfixture.h"

using meter::ConnectionShown;

namespace {

// Serves both as the trigger in the settings and as the title of the simulated window; a session
// depends on the two matching.
constexpr const char* kDialer = "Dial-Up Networking";

class DetectionTest : public metertest::MeterTest {
protected:
    // Settings are written before the start, which is to run on them. The listener joins after it,
    // so `heard` holds only what is reported from then on.
    void startWith(const std::string& status, bool titleDisplay = false) {
        writeCurrentSettings("[Status]\n" + status);
        start(titleDisplay);
        meter->model().addListener(heard);
    }
    // Counts over the whole log, earlier sessions included; a test interested in new entries takes
    // the count before and after.
    int entries(const std::string& word) const {
        int n = 0;
        for (auto at = log().find(word); at != std::string::npos; at = log().find(word, at + 1)) {
            ++n;
        }
        return n;
    }
    // The name differs from the "pc.example" that is asked for, so a test can tell the replied
    // name from the requested one.
    platform::HostEntry address() const { return {"pc.provider.net", {{{10, 1, 2, 3}}}}; }
    metertest::HeardState heard;
};

// With a trigger title set, the carrier changes only what is shown. The session begins, and the
// log gets its first line, when the window is there as well: 3 seconds of carrier and 1 more give
// 12:00:04.
TEST_F(DetectionTest, CarrierAloneIsNoSessionUntilTheDialerWindowOpens) {
    startWith(std::string("SeekAddress=0\nTrigger=") + kDialer + "\n");
    setCarrier(true);
    scheduler.advanceSeconds(3);
    EXPECT_EQ(heard.connection, ConnectionShown::CarrierOn);
    EXPECT_EQ(window.title(), "Carrier Detected...");
    EXPECT_FALSE(meter->model().connected());
    EXPECT_EQ(log(), "");

    windows.open(kDialer);
    scheduler.advanceSeconds(1);
    EXPECT_TRUE(meter->model().connected());
    EXPECT_EQ(heard.connection, ConnectionShown::InternetActive);
    EXPECT_EQ(window.title(), "<Internet Active>");
    EXPECT_EQ(log(), "LOGON  -> Tue Mar 10 12:00:04 2026\r\r\n");
    EXPECT_EQ(read("LastLogON", "Time"), std::to_string(clock.now()));
    EXPECT_EQ(read("LastLogON", "BackupTime"), std::to_string(clock.now()));
}

// The first title matches no window here and the carrier test is off, so the second title alone
// must bring the session.
TEST_F(DetectionTest, SecondTriggerTitleAlsoCounts) {
    startWith(std::string("SeekAddress=0\nCarrierDetect=0\nTrigger=Other\nTrigger2=") + kDialer +
              "\n");
    windows.open(kDialer);
    scheduler.advanceSeconds(1);
    EXPECT_TRUE(meter->model().connected());
}

TEST_F(DetectionTest, DialerClosedWhileTheCarrierStaysEndsTheSessionAndANewOneFollows) {
    startWith(std::string("SeekAddress=0\nTrigger=") + kDialer + "\n");
    setCarrier(true);
    windows.open(kDialer);
    scheduler.advanceSeconds(1);
    ASSERT_TRUE(meter->model().connected());
    windows.clear();
    scheduler.advanceSeconds(10);
    EXPECT_FALSE(meter->model().connected());
    EXPECT_EQ(entries("LOGOFF"), 1);
    // The session began at 1 s and the next look at 2 s finds the window gone, so it lasted one
    // second although the clock ran on for ten.
    EXPECT_NE(log().find("(00:00:01)"), std::string::npos);
    EXPECT_EQ(heard.connection, ConnectionShown::NotActive);
    EXPECT_EQ(heard.address, "Not Resolved");
    // Marks the place in the title history. The carrier stayed up all along, so "Carrier
    // Detected..." must not be announced a second time after this point.
    const auto titlesBefore = static_cast<std::ptrdiff_t>(window.titles().size());
    windows.open(kDialer);
    scheduler.advanceSeconds(1);
    EXPECT_TRUE(meter->model().connected());
    EXPECT_EQ(entries("LOGON "), 2);
    EXPECT_EQ(std::count(window.titles().begin() + titlesBefore, window.titles().end(),
                         "Carrier Detected..."),
              0);
}

// No trigger title is set, so the carrier alone makes and ends the session.
TEST_F(DetectionTest, CarrierLostEndsTheSession) {
    startWith("SeekAddress=0\n");
    setCarrier(true);
    scheduler.advanceSeconds(20);
    setCarrier(false);
    scheduler.advanceSeconds(1);
    EXPECT_FALSE(meter->model().connected());
    EXPECT_EQ(entries("LOGOFF"), 1);
    EXPECT_EQ(window.title(), "Internet Tickwise\xC2\xA9");
    // Logging on put the time here; logging off sets it back to 0.
    EXPECT_EQ(read("LastLogON", "BackupTime"), "0");
    // The carrier is forgotten with the session: its return is news again.
    const auto seen = static_cast<std::ptrdiff_t>(window.titles().size());
    setCarrier(true);
    scheduler.advanceSeconds(1);
    EXPECT_NE(
        std::find(window.titles().begin() + seen, window.titles().end(), "Carrier Detected..."),
        window.titles().end());
}

// The two steps of 999 ms and 1 ms pin the first look to exactly one second after the start.
TEST_F(DetectionTest, NoTriggerNoCarrierTestNoSeekLogsOnAfterOneSecond) {
    startWith("SeekAddress=0\nCarrierDetect=0\n");
    scheduler.advanceMs(999);
    EXPECT_FALSE(meter->model().connected());
    scheduler.advanceMs(1);
    EXPECT_TRUE(meter->model().connected());
    EXPECT_EQ(window.titles().front(), "<Internet Active>");  // no "Carrier Detected..."
}

// The times add up: trigger seen at 1 s, lookup sent at 2 s, reply 2 s later, so the log says
// 12:00:04. SeekAddress is not in the settings, and the seek runs all the same.
TEST_F(DetectionTest, AddressSeekLogsOnAtTheReplyWithTheAddress) {
    hosts.script("pc.example", platform::ScriptedHostLookup::answer(address(), 2000));
    startWith("CarrierDetect=0\n", true);
    scheduler.advanceSeconds(1);  // trigger holds: the seek begins
    EXPECT_FALSE(meter->model().connected());
    EXPECT_TRUE(heard.seeking);
    EXPECT_EQ(heard.hostName, "pc.example");
    // The two timers take turns: detection rests while the seek runs and resumes once the session
    // is on.
    EXPECT_FALSE(scheduler.timerActive(meter::kDetectTimer));
    scheduler.advanceSeconds(1);  // first attempt
    ASSERT_EQ(hosts.requests().size(), 1u);
    EXPECT_EQ(hosts.requests()[0].name, "pc.example");
    scheduler.advanceSeconds(2);  // the reply comes
    EXPECT_TRUE(meter->model().connected());
    EXPECT_EQ(window.title(), "IP 10.1.2.3");
    EXPECT_EQ(heard.address, "10.1.2.3");
    EXPECT_EQ(heard.hostName, "pc.provider.net");
    EXPECT_EQ(heard.connection, ConnectionShown::InternetActive);
    EXPECT_EQ(log(), "LOGON  -> Tue Mar 10 12:00:04 2026  <10.1.2.3>\r\r\n");
    EXPECT_FALSE(scheduler.timerActive(meter::kSeekTimer));
    EXPECT_TRUE(scheduler.timerActive(meter::kDetectTimer));
}

TEST_F(DetectionTest, LoopbackAddressesAreNoAnswer) {
    using Lookup = platform::ScriptedHostLookup;
    hosts.script("pc.example", Lookup::answer({"pc.example", {{{127, 0, 1, 1}}}}));
    hosts.script("pc.example", Lookup::answer({"pc.example", {{{127, 0, 0, 1}, {10, 1, 2, 3}}}}));
    startWith("CarrierDetect=0\n");
    scheduler.advanceSeconds(2);  // the first attempt: only a loopback address
    EXPECT_FALSE(meter->model().connected());
    EXPECT_EQ(log(), "");
    scheduler.advanceSeconds(6);  // the next attempt carries an outside address too
    EXPECT_TRUE(meter->model().connected());
    // Attempt 1 at 2 s, five seconds of waiting and one of pause put attempt 2 at 8 s.
    EXPECT_EQ(log(), "LOGON  -> Tue Mar 10 12:00:08 2026  <10.1.2.3>\r\r\n");
}

TEST_F(DetectionTest, BareAddressInTheTitleWithoutTaskBarMode) {
    hosts.script("pc.example", platform::ScriptedHostLookup::answer(address()));
    startWith("CarrierDetect=0\n");
    scheduler.advanceSeconds(2);  // the first attempt, answered at once
    EXPECT_EQ(window.title(), "10.1.2.3");
}

TEST_F(DetectionTest, SeekRepeatsFiveSecondAttemptsWithOneSecondPauses) {
    using Lookup = platform::ScriptedHostLookup;
    // One reply for each attempt: silence, an immediate failure, silence again.
    for (const auto& reply : {Lookup::never(), Lookup::failure(11001), Lookup::never()}) {
        hosts.script("pc.example", reply);
    }
    startWith("CarrierDetect=0\n");
    scheduler.advanceSeconds(1);  // seek starts at 1 s
    scheduler.advanceSeconds(1);  // attempt 1 at 2 s
    EXPECT_EQ(hosts.requests().size(), 1u);
    scheduler.advanceSeconds(5);  // abandoned at 7 s
    EXPECT_EQ(hosts.cancels().size(), 1u);
    // A lookup that stays silent would remain outstanding for good, so giving up an attempt must
    // cancel it.
    EXPECT_EQ(hosts.outstanding(), 0u);
    // Attempt 2 at 8 s fails at once: that changes nothing; the attempt runs its 5 seconds.
    scheduler.advanceSeconds(1);
    EXPECT_EQ(hosts.requests().size(), 2u);
    EXPECT_FALSE(meter->model().connected());
    scheduler.advanceSeconds(6);  // abandoned at 13 s, attempt 3 at 14 s
    // Attempt 2 failed at once at 8 s, yet attempt 3 comes at 8 + 5 + 1 = 14 s: a failure does not
    // shorten the wait.
    EXPECT_EQ(hosts.requests().size(), 3u);
    EXPECT_EQ(log(), "");
}

// A reply due this many milliseconds after its request, and whether it counts:
// an attempt waits five seconds exactly.
class ReplyWindow : public DetectionTest,
                    public testing::WithParamInterface<std::pair<std::uint32_t, bool>> {};

// The attempt starts at 2 s and is given up at 7 s. A reply after 4999 ms arrives at 6.999 s and
// counts; one after 5001 ms would come at 7.001 s, too late.
TEST_P(ReplyWindow, ReplyCountsOnlyWithinItsAttemptsFiveSeconds) {
    const auto [afterMs, counts] = GetParam();
    hosts.script("pc.example", platform::ScriptedHostLookup::answer(address(), afterMs));
    startWith("CarrierDetect=0\n");
    scheduler.advanceSeconds(2);  // the seek starts at 1 s, its first attempt at 2 s
    ASSERT_EQ(hosts.requests().size(), 1u);
    // Far enough for both replies to fall due, yet short of the second attempt at 8 s, so at most
    // one cancel can have been made.
    scheduler.advanceMs(5002);
    EXPECT_EQ(meter->model().connected(), counts);
    EXPECT_EQ(hosts.cancels().size(), counts ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Seek, ReplyWindow,
                         testing::Values(std::pair{4999u, true}, std::pair{5001u, false}),
                         [](const auto& tested) {
                             // Gives names such as After4999; test names may hold only letters,
                             // digits and underscores.
                             return "After" + std::to_string(tested.param.first);
                         });

// Empty status settings leave both the carrier test and the address seek on. As no session had
// begun, the loss must write neither a LOGON nor a LOGOFF, and the display returns to its idle
// state.
TEST_F(DetectionTest, CarrierLostDuringTheSeekWritesNothing) {
    startWith("");
    setCarrier(true);
    scheduler.advanceSeconds(2);
    ASSERT_EQ(hosts.requests().size(), 1u);
    setCarrier(false);
    scheduler.advanceSeconds(5);
    EXPECT_FALSE(meter->model().connected());
    EXPECT_EQ(hosts.outstanding(), 0u);  // the outstanding lookup is dropped
    EXPECT_EQ(log(), "");
    EXPECT_EQ(heard.connection, ConnectionShown::NotActive);
    EXPECT_EQ(heard.address, "Not Resolved");
    EXPECT_EQ(heard.hostName, "");
    EXPECT_EQ(window.title(), "Internet Tickwise\xC2\xA9");
    // Detection has to take over again from the seek, or a returning carrier would go unnoticed.
    EXPECT_TRUE(scheduler.timerActive(meter::kDetectTimer));
    EXPECT_FALSE(scheduler.timerActive(meter::kSeekTimer));
}

TEST_F(DetectionTest, ReplyToAnAbandonedAttemptIsIgnored) {
    startWith("CarrierDetect=0\n");
    scheduler.advanceSeconds(2);
    ASSERT_EQ(hosts.outstanding(), 1u);
    // A copy, so that the old request and its handle stay at hand while later requests are
    // recorded.
    const auto first = hosts.requests().front();
    scheduler.advanceSeconds(6);  // abandoned; a new attempt runs
    // Delivered by hand under the first handle while attempt 2, begun at 8 s, is waiting. The
    // reply must be told apart by its handle and not be credited to the running attempt.
    first.onReply({first.handle, 0});
    // Lets anything the reply may have queued run first; otherwise the check below could pass too
    // early.
    scheduler.runPending();
    EXPECT_FALSE(meter->model().connected());
}

// The session follows the named interface itself: setCarrier is not called here, although
// CarrierDetect is 1.
TEST_F(DetectionTest, InterfaceTriggerFollowsTheInterfaceAndTakesItsAddress) {
    platform::SimulatedNetworkInterfaces interfaces;
    platform::NetworkInterface usb{"usb0", true, false, false, false, {{192, 168, 42, 7}}};
    interfaces.interfaces = {usb};
    hosts.script("pc.example", platform::ScriptedHostLookup::answer(address()));
    startWith("SeekAddress=1\nCarrierDetect=1\nTrigger=<interface usb0>\n");
    // Put in place after the start but before the clock moves, so the first look at 1 s already
    // finds it.
    meter->services().interfaces = &interfaces;
    scheduler.advanceSeconds(5);  // present but without carrier: no session
    EXPECT_FALSE(meter->model().connected());
    EXPECT_NE(heard.connection, ConnectionShown::CarrierOn);
    EXPECT_TRUE(hosts.requests().empty());

    interfaces.interfaces[0].running = true;  // the phone's tethering comes up
    scheduler.advanceSeconds(2);
    EXPECT_TRUE(meter->model().connected());
    // The lookup was told which interface the trigger names, so that its address is the one
    // preferred.
    EXPECT_EQ(hosts.preferredInterface(), "usb0");
    EXPECT_NE(log().find("LOGON  -> "), std::string::npos);

    // Going down is enough to end the session, even with `running` still true.
    interfaces.interfaces[0].up = false;
    scheduler.advanceSeconds(1);
    EXPECT_FALSE(meter->model().connected());
    EXPECT_NE(log().find("LOGOFF -> "), std::string::npos);
    // The interface is still listed as a possible trigger while it is down.
    EXPECT_EQ(meter::LinkTriggerTitles(meter->services()),
              std::vector<std::string>{"<interface usb0>"});
}

// The form is matched by exact case and needs its closing bracket. Names with a space or a slash,
// empty names and names of 16 characters are refused; Linux allows an interface name 15 at most.
TEST(InterfaceTrigger, OnlyTheExactFormNamesAnInterface) {
    EXPECT_EQ(meter::InterfaceTriggerName("<interface ppp0>"), "ppp0");
    EXPECT_EQ(meter::InterfaceTriggerName("<interface wwp0s20f0u6i12>"), "wwp0s20f0u6i12");
    for (const char* other :
         {"<None>", "<interface >", "<interface ppp0", "<Interface ppp0>", "<interface a b>",
          "<interface ../x>", "<interface 0123456789abcdef>", "Dial-Up Networking"}) {
        EXPECT_FALSE(meter::InterfaceTriggerName(other).has_value()) << other;
    }
}

// The session starts at 1 s, so after 3600 seconds it has lasted 3599, which is 00:59:59. The end
// of the desktop session must write the LOGOFF that detection had no chance to write.
TEST_F(DetectionTest, CloseDuringASessionLogsItOff) {
    startWith("SeekAddress=0\nCarrierDetect=0\n");
    scheduler.advanceSeconds(3600);
    meter->dispatch(platform::WM_QUERYENDSESSION, 0, 0);
    EXPECT_NE(log().find("(00:59:59)"), std::string::npos);
}

}  // namespace

// Each detection method, with its sign present or gone while a session runs or
// not: what the next seconds write into the log.
TEST_F(DetectionTest, EachMethodLogsOnAndOffByItsOwnSign) {
    // `sign` sets the full state of its simulator rather than toggling it, so it can be called
    // with the same value twice.
    struct Method {
        const char* name;
        std::string status;
        std::function<void(bool)> sign;
    };
    platform::SimulatedNetworkInterfaces interfaces;
    // Handed to every meter below; a method whose trigger names no link leaves them without
    // effect.
    platform::SimulatedNetworkConnections connections;
    const Method methods[] = {
        {"carrier", "SeekAddress=0\nCarrierDetect=1\nTrigger=<None>\n",
         [this](bool on) { setCarrier(on); }},
        {"window title", std::string("SeekAddress=0\nCarrierDetect=0\nTrigger=") + kDialer + "\n",
         [this](bool on) {
             if (on) {
                 windows.open(kDialer);
             } else {
                 windows.clear();
             }
         }},
        {"address lookup", "SeekAddress=1\nCarrierDetect=1\nTrigger=<None>\n",
         [this](bool on) { setCarrier(on); }},
        {"network interface", "SeekAddress=0\nCarrierDetect=1\nTrigger=<interface ppp0>\n",
         [&interfaces](bool on) {
             interfaces.interfaces = {{"ppp0", true, on, false, true, {{10, 64, 0, 9}}}};
         }},
        {"network connection", "SeekAddress=0\nCarrierDetect=1\nTrigger=<connection Hotel>\n",
         [&connections](bool on) {
             // "Airport" is active either way, so a connection other than the one named must
             // neither start nor hold a session.
             connections.active = on ? std::vector<std::string>{"Airport", "Hotel"}
                                     : std::vector<std::string>{"Airport"};
         }},
    };
    struct State {
        bool inSession;
        bool signNow;
        const char* want;
    };
    // All four pairs of before and after. The last one leaves the sign gone, so a carrier or
    // window does not linger when the next method has its turn.
    const State states[] = {
        {false, false, "nothing"},
        {false, true, "LOGON"},
        {true, true, "nothing"},
        {true, false, "LOGOFF"},
    };
    for (const Method& m : methods) {
        for (const State& s : states) {
            // The old meter goes before its file is removed and the sign is changed, so it can
            // neither write the file again nor react to the new state.
            meter.reset();
            std::filesystem::remove(dir.path() / "Kronodex.DAT");
            // One answer per round. Only the address lookup method has the seek on and uses it.
            hosts.script("pc.example", platform::ScriptedHostLookup::answer(address()));
            m.sign(s.inSession);
            startWith(m.status);
            meter->services().interfaces = &interfaces;
            meter->services().connections = &connections;
            scheduler.advanceSeconds(3);  // the seek's lookup answers in its first attempt
            // Makes sure the round really starts from the state it claims; otherwise "nothing"
            // could be the right log for the wrong reason.
            ASSERT_EQ(meter->model().connected(), s.inSession) << m.name;
            // Starting in a session has already written one LOGON, so only the growth from here on
            // is judged.
            const int logOns = entries("LOGON  -> ");
            const int logOffs = entries("LOGOFF -> ");

            m.sign(s.signNow);
            // Enough for the slowest method: up to one second to see the sign, one more until the
            // lookup is sent, and one to spare.
            scheduler.advanceSeconds(3);
            const bool on = entries("LOGON  -> ") > logOns;
            const bool off = entries("LOGOFF -> ") > logOffs;
            EXPECT_EQ(on ? "LOGON" : (off ? "LOGOFF" : "nothing"), std::string(s.want))
                << m.name << (s.inSession ? ", in a session" : ", no session") << ", sign "
                << (s.signNow ? "present" : "gone");
        }
    }
}

// A known kind and an acceptable name are both needed. A connection's name may hold spaces, as
// "Hotel Wi-Fi" does, while a plain window title gives no link and is left to the title test.
TEST(LinkTrigger, NamesAKnownKindOfLinkOnly) {
    struct Case {
        const char* trigger;
        const char* kind;  // nullptr: no link trigger
        const char* name;
    };
    const Case cases[] = {
        {"<interface ppp0>", "interface", "ppp0"},
        {"<connection Hotel Wi-Fi>", "connection", "Hotel Wi-Fi"},
        {"<connection >", nullptr, nullptr},
        {"<interface a/b>", nullptr, nullptr},
        {"<socket x>", nullptr, nullptr},
        {"<None>", nullptr, nullptr},
        {"Connected To Internet", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const auto link = meter::ParseLinkTrigger(c.trigger);
        // Stops at the first mismatch, so a link found below is known to have an expected kind and
        // name to compare with, not null pointers.
        ASSERT_EQ(link.has_value(), c.kind != nullptr) << c.trigger;
        if (link) {
            EXPECT_EQ(link->kind, c.kind);
            EXPECT_EQ(link->name, c.name);
        }
    }
}
