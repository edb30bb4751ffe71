/*
 * Plays four serial ports from scripts. An id is the port number less one, and openSlot() turns it
 * into a port only while that port is open. A write holding a carriage return queues the scripted
 * chunks with their due ticks; collectDue() moves those that have fallen due into the arrived
 * bytes, which readComm() hands out. The waiting calls move time forward through the hook, by no
 * more than they need.
 */
#include "platform/simulated/scriptedserialports.h"

#include <algorithm>
#include <cstring>

#include "platform/linesettings.h"

namespace platform {

namespace {
// Signed distance from `from` to `to` on the wrapping 32-bit tick count.
std::int32_t ticksUntil(std::uint32_t from, std::uint32_t to) {
    // Works across the wrap: from 0xFFFFFFFE to 3 is 5, and the other way round is -5.
    return static_cast<std::int32_t>(to - from);
}
}  // namespace

ScriptedSerialPorts::ScriptedSerialPorts(const Clock& clock,
                                         std::function<void(std::uint32_t)> letTimePass)
    : clock_(clock), letTimePass_(std::move(letTimePass)) {}

void ScriptedSerialPorts::setPort(int portNumber, Port port) {
    // Only the script changes; an open port stays open and keeps its arrived and pending bytes. A
    // number outside 1..4 makes at() throw.
    ports_.at(portNumber - 1).script = std::move(port);
}

void ScriptedSerialPorts::setCarrier(int portNumber, bool carrier) {
    ports_.at(portNumber - 1).script.carrier = carrier;
}

bool ScriptedSerialPorts::anyOpen() const {
    return std::any_of(ports_.begin(), ports_.end(), [](const Slot& s) { return s.open; });
}

ScriptedSerialPorts::Slot* ScriptedSerialPorts::openSlot(int id) {
    if (id < 0 || id >= 4 || !ports_[id].open) {
        return nullptr;
    }
    return &ports_[id];
}

int ScriptedSerialPorts::openComm(int portNumber, std::size_t, std::size_t) {
    if (portNumber < 1 || portNumber > 4) {
        return kNoPort;
    }
    // Logged before the state is looked at, so a refused open of an absent or busy port is
    // recorded too.
    calls_.push_back({Call::kOpen, portNumber, {}});
    Slot& slot = ports_[portNumber - 1];
    switch (slot.script.state) {
        case State::kAbsent:
            return kNoPort;
        case State::kBusy:
            return kInUse;
        case State::kPresent:
            break;
    }
    if (slot.open) {
        return kInUse;
    }
    slot.open = true;
    // Input left from an earlier open is dropped, while the record of written bytes is kept.
    slot.arrived.clear();
    slot.pending.clear();
    return portNumber - 1;
}

void ScriptedSerialPorts::closeComm(int id) {
    if (Slot* slot = openSlot(id)) {
        calls_.push_back({Call::kClose, id + 1, {}});
        slot->open = false;
        slot->arrived.clear();
        slot->pending.clear();
    }
}

void ScriptedSerialPorts::flushComm(int id, Queue queue) {
    if (Slot* slot = openSlot(id)) {
        calls_.push_back({Call::kFlush, id + 1, queue == kTransmit ? "transmit" : "receive"});
        if (queue == kReceive) {
            // Chunks already due are moved over first so that the flush drops them as well; those
            // due later survive it.
            collectDue(*slot);
            slot->arrived.clear();
        }
    }
}

bool ScriptedSerialPorts::setCommState(int id, const std::string& settings) {
    Slot* slot = openSlot(id);
    if (!slot) {
        return false;
    }
    calls_.push_back({Call::kSetState, id + 1, settings});
    const auto line = parseLineSettings(settings);
    // Settings whose port is 0 fit any id; otherwise the port must match, so id 1 accepts only
    // port 2. Rejected settings are logged as well.
    return line && (line->port == 0 || line->port == id + 1);
}

int ScriptedSerialPorts::writeComm(int id, const char* data, std::size_t length) {
    Slot* slot = openSlot(id);
    if (!slot) {
        return -1;
    }
    const std::string bytes(data, length);
    calls_.push_back({Call::kWrite, id + 1, bytes});
    slot->written += bytes;
    // Answers already due are collected before the echo is added, so they stay ahead of it in the
    // input.
    collectDue(*slot);
    if (slot->script.echo) {
        slot->arrived += bytes;
    }
    // The answer is queued once per write, however many carriage returns it holds. Chunks of 0 and
    // 50 ms written at tick 1000 fall due at 1000 and 1050.
    if (bytes.find('\r') != std::string::npos) {
        const std::uint32_t now = clock_.tickCount();
        for (const Chunk& chunk : slot->script.answer) {
            slot->pending.push_back({now + chunk.afterMs, chunk.bytes});
        }
        // collectDue() stops at the first chunk not yet due, so the list must be in due order. The
        // stable sort keeps chunks with the same tick in the order they were queued.
        std::stable_sort(slot->pending.begin(), slot->pending.end(),
                         [now](const Pending& a, const Pending& b) {
                             return ticksUntil(now, a.dueTick) < ticksUntil(now, b.dueTick);
                         });
    }
    return static_cast<int>(length);
}

void ScriptedSerialPorts::collectDue(Slot& slot) {
    const std::uint32_t now = clock_.tickCount();
    auto due = slot.pending.begin();
    while (due != slot.pending.end() && ticksUntil(now, due->dueTick) <= 0) {
        slot.arrived += due->bytes;
        ++due;
    }
    slot.pending.erase(slot.pending.begin(), due);
}

std::int64_t ScriptedSerialPorts::msUntilInput(Slot& slot) {
    collectDue(slot);
    if (!slot.arrived.empty()) {
        return 0;
    }
    if (slot.pending.empty()) {
        return -1;
    }
    // What collectDue() left is normally still ahead, so this is the wait for the earliest chunk.
    return ticksUntil(clock_.tickCount(), slot.pending.front().dueTick);
}

int ScriptedSerialPorts::readComm(int id, char* buffer, std::size_t size) {
    Slot* slot = openSlot(id);
    if (!slot) {
        return -1;
    }
    collectDue(*slot);
    // Takes what has arrived, up to the buffer size, without waiting; 0 means no input yet.
    const std::size_t n = std::min(size, slot->arrived.size());
    std::memcpy(buffer, slot->arrived.data(), n);
    slot->arrived.erase(0, n);
    return static_cast<int>(n);
}

bool ScriptedSerialPorts::waitForInput(int id, int timeoutMs) {
    return waitForAnyInput({id}, timeoutMs);
}

bool ScriptedSerialPorts::waitForAnyInput(const std::vector<int>& ids, int timeoutMs) {
    std::int64_t soonest = -1;
    bool anyPort = false;
    for (const int id : ids) {
        if (Slot* slot = openSlot(id)) {
            anyPort = true;
            const std::int64_t ms = msUntilInput(*slot);
            if (ms >= 0 && (soonest < 0 || ms < soonest)) {
                soonest = ms;
            }
        }
    }
    // With no open port among the ids the call returns at once and no time passes.
    if (!anyPort) {
        return false;
    }
    const std::int64_t limit = timeoutMs > 0 ? timeoutMs : 0;
    // With a chunk due in 30 ms, a timeout of 100 lets 30 ms pass and returns true; a timeout of
    // 20 lets 20 pass and returns false. A zero or negative timeout only polls.
    if (soonest >= 0 && soonest <= limit) {
        if (soonest > 0) {
            letTimePass_(static_cast<std::uint32_t>(soonest));
        }
        return true;
    }
    if (limit > 0) {
        letTimePass_(static_cast<std::uint32_t>(limit));
    }
    return false;
}

bool ScriptedSerialPorts::carrierDetect(int portIndex) {
    if (portIndex < 0 || portIndex >= 4) {
        return false;
    }
    // Reads the script whether or not the port is open, so a busy port can show a carrier too.
    const Port& script = ports_[portIndex].script;
    return script.state != State::kAbsent && script.carrier;
}

}  // namespace platform
