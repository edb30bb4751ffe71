/*
 * Tests the modem search on scripted ports and a simulated clock, so that elapsed time can be
 * checked to the millisecond. A test scripts up to four ports, runs the sweep, a single probe or
 * the whole startup search, and then looks at the result, the recorded port calls, the message
 * boxes and the port number stored in the settings file. The parameterized search suite builds on
 * the same fixture. The reply rule and the busy wait are tested without ports, the latter on a
 * clock that moves whenever it is read.
 */
#include "meter/engine/modemprobe.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/profile.h"
#include "platform/simulated/scriptedmessageboxes.h"
#include "platform/simulated/scriptedserialports.h"
#include "platform/simulated/simulatedclock.h"
#include "tests/support/tempdir.h"

using platform::ScriptedSerialPorts;
using Call = platform::ScriptedSerialPorts::Call;

namespace {

using Ports = std::array<ScriptedSerialPorts::Port, 4>;

class ModemProbe : public testing::Test {
protected:
    void script(const Ports& scripts) {
        // Ports are numbered from 1 but the array from 0, so scripts[0] describes COM1.
        for (int n = 1; n <= 4; ++n) {
            ports.setPort(n, scripts[n - 1]);
        }
    }
    // Counts from `start`, which a test sets just before the call it measures. Tests that leave it
    // at 0 count on the clock still being at its initial tick 0.
    std::uint32_t elapsed() const { return clock.tickCount() - start; }
    std::optional<std::string> storedPort() const {
        // The default "\x01" is a value no test stores, so a missing key can be told from one that
        // is present, even if empty.
        const std::string v =
            platform::GetPrivateProfileString("Comm Port", "nComPort", "\x01", 16, "Kronodex.ini");
        return v == "\x01" ? std::nullopt : std::optional<std::string>(v);
    }
    int opens(int port) const {
        int n = 0;
        for (const Call& c : ports.calls()) {
            n += c.kind == Call::kOpen && c.port == port;
        }
        return n;
    }

    testsupport::TempDir dir;
    // Keeps the settings file that the tests read and write inside the temporary directory, so
    // each test begins without a stored port.
    testsupport::IsolatedHome home{dir.path()};
    platform::SimulatedClock clock;
    // Waiting on a port calls back here and advances the clock by that time, so a three-second
    // window costs no real time. The clock is declared first because the ports are built on it.
    ScriptedSerialPorts ports{clock, [this](std::uint32_t ms) { clock.advanceMs(ms); }};
    platform::ScriptedMessageBoxes boxes;
    meter::PortStatus status{};
    std::uint32_t start = 0;
};

const auto kAbsent = ScriptedSerialPorts::absent();
const auto kBusy = ScriptedSerialPorts::busy();
const auto kSilent = ScriptedSerialPorts::silent();
ScriptedSerialPorts::Port answers(const char* reply, std::uint32_t afterMs = 0, bool echo = false) {
    return ScriptedSerialPorts::answering(reply, afterMs, echo);
}

TEST_F(ModemProbe, SweepRecordsWhichPortsExistAndClosesThem) {
    script({kAbsent, kBusy, kSilent, answers("OK\r\n")});
    meter::SweepComPorts(ports, status);
    // An existing port is recorded as its number less one and an absent one as -1. The busy COM2
    // counts as existing although it cannot be opened.
    EXPECT_EQ(status, (meter::PortStatus{-1, 1, 2, 3}));
    EXPECT_FALSE(ports.anyOpen());
    EXPECT_TRUE(ports.written(3).empty()) << "the sweep only opens";
}

TEST(ModemReply, AcceptsOkInAnyCaseOrAZero) {
    struct Case {
        std::string_view reply;
        bool accepted;
    };
    // A reply passes if it holds "ok" in any mix of case, or a 0 anywhere: "ERROR 10" passes on
    // its last digit. The letters must be adjacent, so "O K" fails. The explicit length of 3 keeps
    // the text behind the leading zero byte, which must not end the scan.
    const Case cases[] = {
        {"OK\r\n", true},
        {"AT\r\r\nOK\r\n", true},
        {"\r\nok\r\n", true},
        {"oK", true},
        {"0\r", true},
        {"ERROR 10", true},
        {std::string_view("\0OK", 3), true},
        {"AT\r", false},
        {"", false},
        {"O K", false},
        {"ERROR\r\n", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(meter::IsModemReply(c.reply), c.accepted) << testing::PrintToString(c.reply);
    }
}

TEST_F(ModemProbe, ProbeTalksToThePortAndClosesIt) {
    script({kAbsent, answers("OK\r\n"), kAbsent, kAbsent});
    EXPECT_EQ(meter::ProbeModemPort(ports, clock, 2), 1);
    // The order matters: both queues are emptied before AT is written, so that bytes left from
    // earlier cannot be taken for the reply, and the close comes last.
    const std::vector<Call> expected{
        {Call::kOpen, 2, ""},         {Call::kFlush, 2, "transmit"},
        {Call::kFlush, 2, "receive"}, {Call::kSetState, 2, "COM2:9600,n,8,1"},
        {Call::kWrite, 2, "AT\r"},    {Call::kClose, 2, ""},
    };
    EXPECT_EQ(ports.calls(), expected);
}

TEST_F(ModemProbe, ProbeResults) {
    struct Case {
        const char* name;
        ScriptedSerialPorts::Port port;
        int portNumber;
        std::int16_t result;
        std::uint32_t elapsedMs;
    };
    // The script is put on COM3, so success is 2. The window includes its last millisecond: a
    // reply at 3000 counts, while one at 3001 is given up on at 3000. A port that cannot be
    // opened, or a number that names none, fails without any wait.
    const Case cases[] = {
        {"answers at once", answers("OK\r\n"), 3, 2, 0},
        {"echo then OK", answers("OK\r\n", 0, true), 3, 2, 0},
        {"numeric result code", answers("0\r", 40), 3, 2, 40},
        {"lower case", answers("ok\r\n", 10), 3, 2, 10},
        {"answers just inside the window", answers("OK\r\n", 3000), 3, 2, 3000},
        {"answers too late", answers("OK\r\n", 3001), 3, meter::kNoModemAnswered, 3000},
        {"silent", kSilent, 3, meter::kNoModemAnswered, 3000},
        {"echo only", ScriptedSerialPorts::silent(true), 3, meter::kNoModemAnswered, 3000},
        {"held by the dialer", kBusy, 3, meter::kPortNotOpened, 0},
        {"absent", kAbsent, 3, meter::kPortNotOpened, 0},
        {"number 0 names no port", answers("OK"), 0, meter::kPortNotOpened, 0},
        {"number 99 names no port", answers("OK"), 99, meter::kPortNotOpened, 0},
    };
    for (const Case& c : cases) {
        ports.setPort(3, c.port);
        // The clock runs on from case to case, so each one needs its own starting tick.
        start = clock.tickCount();
        EXPECT_EQ(meter::ProbeModemPort(ports, clock, c.portNumber), c.result) << c.name;
        EXPECT_EQ(elapsed(), c.elapsedMs) << c.name;
        EXPECT_FALSE(ports.anyOpen()) << c.name;
    }
}

TEST_F(ModemProbe, ReplySplitAcrossReadsIsJoined) {
    // Neither piece passes alone; only "\r\nO" joined with "K\r\n" contains OK, so the probe ends
    // when the second arrives at 200 ms.
    ports.setPort(1,
                  {ScriptedSerialPorts::State::kPresent, false, {{100, "\r\nO"}, {200, "K\r\n"}}});
    EXPECT_EQ(meter::ProbeModemPort(ports, clock, 1), 0);
    EXPECT_EQ(elapsed(), 200u);
}

TEST_F(ModemProbe, OnlyTheFirst128BytesCount) {
    // The noise fills the reply buffer exactly at 5 ms, so the OK due at 10 ms is not read and the
    // probe does not wait out its 3000 ms.
    const std::string noise(128, 'x');
    ports.setPort(1, {ScriptedSerialPorts::State::kPresent, false, {{5, noise}, {10, "OK\r\n"}}});
    EXPECT_EQ(meter::ProbeModemPort(ports, clock, 1), meter::kNoModemAnswered);
    EXPECT_EQ(elapsed(), 5u) << "a full buffer settles the probe";
}

// The search probes every present port at once but decides as probing them one
// by one in order would.
struct SearchCase {
    const char* name;
    Ports ports;
    // The expected return value: 1 to 4 for the port found, 99 when no modem answered, 100 when
    // the port could not be opened.
    int nComPort;
    const char* warning;  // nullptr: none
    std::uint32_t elapsedMs;
};

class ModemSearch : public ModemProbe, public testing::WithParamInterface<SearchCase> {};

TEST_P(ModemSearch, FindsTheModemAsASequentialSearchWould) {
    const SearchCase& c = GetParam();
    script(c.ports);
    start = clock.tickCount();
    EXPECT_EQ(meter::StartupModemSearch(ports, clock, boxes, status), c.nComPort);
    EXPECT_EQ(elapsed(), c.elapsedMs);
    EXPECT_FALSE(ports.anyOpen());
    if (c.warning) {
        ASSERT_EQ(boxes.shown().size(), 1u);
        const auto& box = boxes.shown()[0];
        EXPECT_EQ(box.caption, "Warning");
        EXPECT_EQ(box.text, c.warning);
        EXPECT_EQ(box.style, platform::MB_OK | platform::MB_ICONEXCLAMATION);
        EXPECT_FALSE(box.owned);
    } else {
        EXPECT_TRUE(boxes.shown().empty());
    }
    // Only a real port number reaches the settings file; after a failure the key must be missing,
    // not empty.
    if (c.nComPort < 5) {
        EXPECT_EQ(storedPort(), std::to_string(c.nComPort));
    } else {
        EXPECT_EQ(storedPort(), std::nullopt) << "99 and 100 are never stored";
    }
}

// A port wins only once every earlier one is settled. With COM1 silent and COM2 answering at once,
// the search still takes 3000 ms, since COM1 might answer until then; if COM1 answers at 2500 it
// wins and the search ends there. A held port settles at once and costs no wait. When nothing
// answers, the last present port decides the failure: silent then held gives 100, held then silent
// gives 99. With no port present the result is 99 at 0 ms.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, ModemSearch,
    testing::Values(
        SearchCase{"Com2EchoesAndAnswersOk",
                   {kSilent, answers("OK\r\n", 0, true), kAbsent, kAbsent},
                   2,
                   nullptr,
                   3000},
        SearchCase{"NumericZero", {answers("0\r"), kAbsent, kAbsent, kAbsent}, 1, nullptr, 0},
        SearchCase{"LowerCaseOk", {kAbsent, kAbsent, answers("ok\r\n"), kAbsent}, 3, nullptr, 0},
        SearchCase{"EarlierPortAnsweringLaterWins",
                   {answers("OK\r\n", 2500), answers("OK\r\n"), kAbsent, kAbsent},
                   1,
                   nullptr,
                   2500},
        SearchCase{"EarlierPortTooLateLoses",
                   {answers("OK\r\n", 3500), answers("OK\r\n"), kAbsent, kAbsent},
                   2,
                   nullptr,
                   3000},
        SearchCase{"FourSilentPortsShareOneWindow",
                   {kSilent, kSilent, kSilent, kSilent},
                   99,
                   meter::kModemNotFoundText,
                   3000},
        SearchCase{
            "AllAbsent", {kAbsent, kAbsent, kAbsent, kAbsent}, 99, meter::kModemNotFoundText, 0},
        SearchCase{"SilentThenHeldByDialer",
                   {kSilent, kBusy, kAbsent, kAbsent},
                   100,
                   meter::kPortNotOpenedText,
                   3000},
        SearchCase{"HeldByDialerThenSilent",
                   {kBusy, kSilent, kAbsent, kAbsent},
                   99,
                   meter::kModemNotFoundText,
                   3000},
        SearchCase{
            "HeldByDialerThenModem", {kBusy, answers("OK\r\n"), kAbsent, kAbsent}, 2, nullptr, 0}),
    [](const testing::TestParamInfo<SearchCase>& tested) { return tested.param.name; });

TEST_F(ModemProbe, SearchSkipsAbsentPortsAndProbesTheOthers) {
    script({kAbsent, kSilent, kBusy, answers("OK\r\n", 0, true)});
    EXPECT_EQ(meter::StartupModemSearch(ports, clock, boxes, status), 4);
    EXPECT_EQ(opens(1), 1) << "the sweep only";
    // One open by the sweep and one by the probe.
    EXPECT_EQ(opens(2), 2);
    EXPECT_EQ(opens(3), 2) << "a port held by the dialer is not skipped";
    EXPECT_EQ(ports.written(2), "AT\r");
    EXPECT_EQ(ports.written(4), "AT\r");
}

TEST_F(ModemProbe, StoredPortMeansNoSearchButTheSweepStillRuns) {
    platform::WritePrivateProfileString("Comm Port", "nComPort", "3", "Kronodex.ini");
    script({kSilent, kBusy, answers("OK\r\n"), kAbsent});
    EXPECT_EQ(meter::StartupModemSearch(ports, clock, boxes, status), 3);
    // The stored port rules out a search, so the status can only come from the sweep, which opens
    // each port once and writes nothing.
    EXPECT_EQ(status, (meter::PortStatus{0, 1, 2, -1}));
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(opens(n), 1) << "COM" << n;
        EXPECT_TRUE(ports.written(n).empty()) << "COM" << n;
    }
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(storedPort(), "3");
}

TEST_F(ModemProbe, StoredPortOutOfRangeIsRemovedWithoutSearching) {
    platform::WritePrivateProfileString("Comm Port", "nComPort", "7", "Kronodex.ini");
    platform::WritePrivateProfileString("Status", "Backup", "5", "Kronodex.ini");
    script({answers("OK\r\n"), kAbsent, kAbsent, kAbsent});
    // The 7 is returned as it was read, although its key is deleted and COM1 would have answered.
    // Unlike 99, it does not start a search. The unrelated Backup key must survive the deletion.
    EXPECT_EQ(meter::StartupModemSearch(ports, clock, boxes, status), 7);
    EXPECT_TRUE(ports.written(1).empty());
    EXPECT_EQ(storedPort(), std::nullopt);
    EXPECT_EQ(platform::GetPrivateProfileInt("Status", "Backup", 0, "Kronodex.ini"), 5);
}

TEST_F(ModemProbe, FailedSearchRemovesAStored99) {
    platform::WritePrivateProfileString("Comm Port", "nComPort", "99", "Kronodex.ini");
    script({kSilent, kAbsent, kAbsent, kAbsent});
    EXPECT_EQ(meter::StartupModemSearch(ports, clock, boxes, status), 99);
    EXPECT_EQ(ports.written(1), "AT\r") << "a stored 99 means search";
    EXPECT_EQ(storedPort(), std::nullopt);
}

// A clock whose tick count moves on by `step` every time it is read.
class SteppingClock final : public platform::Clock {
public:
    SteppingClock(std::uint32_t start, std::uint32_t step) : tick_(start), step_(step) {}
    platform::CalendarTime now() const override { return 0; }
    // Steps before returning, so the first reading is already start + step. The members are
    // mutable because the interface makes this method const.
    std::uint32_t tickCount() const override {
        ++reads;
        return tick_ += step_;
    }
    std::int64_t monotonicMs() const override { return tick_; }
    // Shows the tick without moving it, so a test can measure without adding a step.
    std::uint32_t peek() const { return tick_; }
    mutable int reads = 0;

private:
    mutable std::uint32_t tick_;
    std::uint32_t step_;
};

TEST(BusyWait, WaitsTheFullTimeAcrossTheTickWrap) {
    for (const std::uint32_t start : {0u, 0xFFFFF000u, 0xFFFFFFFFu}) {
        SteppingClock clock(start, 7);
        meter::BusyWait(clock, 3000);
        // Unsigned subtraction holds across the wrap: from 0xFFFFFFFF the first reading is 6 and
        // the last 3009, which still gives 3010.
        const std::uint32_t waited = clock.peek() - start;
        // The wait counts from its first reading, at start + 7, so at least 3007 must pass. It
        // must stop at the first reading that is late enough, less than one step further on; in
        // steps of 7 that is 3010.
        EXPECT_GE(waited, 3000u + 7u) << start;
        EXPECT_LT(waited, 3000u + 2 * 7u) << start;
    }
}

TEST(BusyWait, ZeroReturnsAtOnce) {
    SteppingClock clock(100, 1);
    meter::BusyWait(clock, 0);
    // Leaves room for one reading to begin the wait and one to find it over.
    EXPECT_LE(clock.reads, 2);
}

}  // namespace
