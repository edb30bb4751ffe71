#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/serial.h"

namespace platform {

// Serial ports for tests. Each of COM1..COM4 is absent, busy (held by another
// program) or present; a present port may answer every write that ends a command
// (carriage return) with scripted chunks, each due a number of milliseconds of
// the simulated clock after the write. Waiting lets simulated time pass through
// the hook given at construction, up to the next due chunk or the timeout.
class ScriptedSerialPorts final : public SerialPorts {
public:
    enum class State { kAbsent, kBusy, kPresent };
    struct Chunk {
        std::uint32_t afterMs = 0;
        std::string bytes;
    };
    struct Port {
        State state = State::kAbsent;
        bool echo = false;          // written bytes come straight back
        std::vector<Chunk> answer;  // empty: never answers
        bool carrier = false;
    };
    struct Call {
        enum Kind { kOpen, kClose, kFlush, kSetState, kWrite } kind;
        int port;          // 1..4
        std::string data;  // line settings or bytes written
        friend bool operator==(const Call&, const Call&) = default;
    };

    // `letTimePass(ms)` must advance `clock` by ms (a test clock, a scheduler).
    ScriptedSerialPorts(const Clock& clock, std::function<void(std::uint32_t)> letTimePass);

    // Port helpers for the usual scripts.
    static Port absent() { return {}; }
    static Port busy() { return {State::kBusy, false, {}, false}; }
    static Port silent(bool echo = false) { return {State::kPresent, echo, {}, false}; }
    static Port answering(std::string reply, std::uint32_t afterMs = 0, bool echo = false) {
        return {State::kPresent, echo, {{afterMs, std::move(reply)}}, false};
    }

    void setPort(int portNumber, Port port);
    void setCarrier(int portNumber, bool carrier);

    int openComm(int portNumber, std::size_t inQueue, std::size_t outQueue) override;
    void closeComm(int id) override;
    void flushComm(int id, Queue queue) override;
    bool setCommState(int id, const std::string& settings) override;
    int writeComm(int id, const char* data, std::size_t length) override;
    int readComm(int id, char* buffer, std::size_t size) override;
    bool waitForInput(int id, int timeoutMs) override;
    bool waitForAnyInput(const std::vector<int>& ids, int timeoutMs) override;
    bool carrierDetect(int portIndex) override;

    const std::vector<Call>& calls() const { return calls_; }
    // Everything written to a port, over all opens.
    const std::string& written(int portNumber) const { return ports_.at(portNumber - 1).written; }
    bool isOpen(int portNumber) const { return ports_.at(portNumber - 1).open; }
    bool anyOpen() const;
    void clearCalls() { calls_.clear(); }

private:
    struct Pending {
        std::uint32_t dueTick;
        std::string bytes;
    };
    struct Slot {
        Port script;
        bool open = false;
        std::string arrived;           // due and unread
        std::vector<Pending> pending;  // not yet due
        std::string written;
    };
    Slot* openSlot(int id);
    void collectDue(Slot& slot);
    // Milliseconds until the next chunk of `slot` is due (0 when input waits); -1 for never.
    std::int64_t msUntilInput(Slot& slot);

    const Clock& clock_;
    std::function<void(std::uint32_t)> letTimePass_;
    std::array<Slot, 4> ports_;
    std::vector<Call> calls_;
};

}  // namespace platform
