/*
 * Checks serial ports that answer from a script on a simulated clock. A test describes a port with
 * setPort, opens it, writes a command and reads the replies as they fall due. Waiting moves the
 * shared clock forward through the callback given to the ports, so timeouts pass without real
 * delay and can be read from the tick count.
 */
#include "platform/simulated/scriptedserialports.h"

#include <gtest/gtest.h>

#include "platform/simulated/simulatedclock.h"

using platform::ScriptedSerialPorts;
using platform::SerialPorts;

namespace {

class ScriptedPorts : public testing::Test {
protected:
    // Makes a single read of at most 64 bytes. An error and an empty buffer both give "", so a
    // test that needs the -1 has to call readComm itself.
    std::string readAll(int id) {
        char buffer[64];
        const int n = ports.readComm(id, buffer, sizeof buffer);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    }
    // `clock` comes before `ports` because the ports are built on it and their wait callback
    // advances it.
    platform::SimulatedClock clock;
    ScriptedSerialPorts ports{clock, [this](std::uint32_t ms) { clock.advanceMs(ms); }};
};

TEST_F(ScriptedPorts, AnswersEachCommandOnTheSimulatedClock) {
    ports.setPort(2,
                  {ScriptedSerialPorts::State::kPresent, true, {{100, "\r\n"}, {250, "OK\r\n"}}});
    const int id = ports.openComm(2, 128, 128);
    // The id is one less than the port number: port 2 opens as 1, and port 3 in the next test as
    // 2.
    ASSERT_EQ(id, 1);
    EXPECT_EQ(ports.writeComm(id, "AT", 2), 2);
    EXPECT_EQ(readAll(id), "AT") << "echo comes at once; no command yet";
    // "AT" without a carriage return starts no reply, so the wait runs out and takes the clock
    // from 0 to 1000.
    EXPECT_FALSE(ports.waitForInput(id, 1000));
    EXPECT_EQ(clock.tickCount(), 1000u) << "waiting lets the timeout pass";

    ports.writeComm(id, "\r", 1);
    EXPECT_EQ(readAll(id), "\r");
    // The command is complete at tick 1000, so its replies fall due at 1100 and 1250. The wait
    // stops at the first of them.
    EXPECT_TRUE(ports.waitForInput(id, 1000));
    EXPECT_EQ(clock.tickCount(), 1100u) << "waiting stops when input falls due";
    EXPECT_EQ(readAll(id), "\r\n");
    // Id 0 has not been opened; its presence in the list does not keep the wait from succeeding on
    // the other id.
    EXPECT_TRUE(ports.waitForAnyInput({0, id}, 1000));
    EXPECT_EQ(readAll(id), "OK\r\n");
    EXPECT_EQ(clock.tickCount(), 1250u);

    ports.writeComm(id, "AT\r", 3);
    clock.advanceMs(500);
    // After 500 ms the echo and both replies have arrived, and the flush discards them together.
    // The record of written bytes is untouched, as the check after closing shows.
    ports.flushComm(id, SerialPorts::kReceive);
    EXPECT_EQ(readAll(id), "") << "a flush drops what has arrived";
    ports.closeComm(id);
    EXPECT_EQ(ports.written(2), "AT\rAT\r");
    EXPECT_EQ(ports.readComm(id, nullptr, 0), -1) << "closed";
}

TEST_F(ScriptedPorts, OpenResultsAndCarrierFollowTheScript) {
    ports.setPort(1, ScriptedSerialPorts::busy());
    ports.setPort(3, ScriptedSerialPorts::silent());
    ports.setCarrier(1, true);
    ports.setCarrier(3, true);
    EXPECT_EQ(ports.openComm(1, 128, 128), SerialPorts::kInUse);
    EXPECT_EQ(ports.openComm(2, 128, 128), SerialPorts::kNoPort);
    EXPECT_EQ(ports.openComm(3, 128, 128), 2);
    EXPECT_EQ(ports.openComm(3, 128, 128), SerialPorts::kInUse) << "already open";
    // The port named in the settings has to match the open id: id 2 belongs to COM3, so a COM1
    // string is refused.
    EXPECT_FALSE(ports.setCommState(2, "COM1:9600,n,8,1")) << "settings of another port";
    EXPECT_TRUE(ports.setCommState(2, "COM3:9600,n,8,1"));
    EXPECT_TRUE(ports.carrierDetect(0)) << "a port held by the dialer still shows its carrier";
    EXPECT_FALSE(ports.carrierDetect(1));
    EXPECT_TRUE(ports.carrierDetect(2));
    // Indexes without a port behind them, negative or large, report no carrier.
    for (const int index : {-1, 4, 98, 99}) {
        EXPECT_FALSE(ports.carrierDetect(index)) << index;
    }
    EXPECT_FALSE(ports.waitForInput(2, 3000)) << "a silent port never answers";
    EXPECT_EQ(clock.tickCount(), 3000u);
}

}  // namespace
