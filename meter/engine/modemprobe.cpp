/*
 * Finds which of COM1 to COM4 has a modem by sending a command and judging the reply. The start-up
 * step first sweeps the ports for presence, then reads the stored port number and searches when
 * that is 99. Each probe is an Attempt: begin opens the port and sends, advance gathers the reply,
 * finish closes the port, and decide picks the result. The probing works with zero-based indexes,
 * which SearchModem turns into port numbers.
 */
#include "meter/engine/modemprobe.h"

#include "platform/asciitext.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "meter/engine/settingkeys.h"
#include "meter/engine/settingsfile.h"
#include "meter/engine/showmessage.h"
#include "platform/profile.h"

namespace meter {

namespace {

// A missing port is one no modem answered on: the start searches for it.
static_assert(settingkeys::nComPort.defaultValue == kNoModemAnswered);
constexpr char kModemCommand[] = "AT\r";

// With a start of 0xFFFFFF00 and a count now of 0x00000100, the unsigned difference is 0x200, or
// 512 ms.
std::uint32_t elapsedSince(const platform::Clock& clock, std::uint32_t start) {
    return clock.tickCount() - start;  // modulo 2^32, so the wrap does no harm
}

// One port's probe while it runs.
struct Attempt {
    int portNumber = 0;
    int id = -1;
    std::uint32_t start = 0;
    std::string reply;
    // Set once the port is closed or has failed to open. From then on the id must not be used
    // again, and result holds the outcome.
    bool done = false;
    std::int16_t result = kPortNotOpened;
};

void begin(platform::SerialPorts& ports, const platform::Clock& clock, Attempt& attempt) {
    const std::string name = "COM" + std::to_string(attempt.portNumber);
    attempt.id = attempt.portNumber >= 1 && attempt.portNumber <= 4
                     ? ports.openComm(attempt.portNumber, kCommQueueSize, kCommQueueSize)
                     : platform::SerialPorts::kNoPort;
    if (attempt.id < 0) {
        attempt.done = true;
        attempt.result = kPortNotOpened;
        return;
    }
    // Both queues are emptied before the command goes out: a stale '0' left in the receive queue
    // would count as an answer, and flushing after the write could drop the command itself.
    ports.flushComm(attempt.id, platform::SerialPorts::kTransmit);
    ports.flushComm(attempt.id, platform::SerialPorts::kReceive);
    ports.setCommState(attempt.id, name + ":9600,n,8,1");
    // The size less one leaves out the terminating zero, so three bytes are sent.
    ports.writeComm(attempt.id, kModemCommand, sizeof kModemCommand - 1);
    attempt.start = clock.tickCount();
}

void finish(platform::SerialPorts& ports, Attempt& attempt, std::int16_t result) {
    ports.closeComm(attempt.id);
    attempt.done = true;
    attempt.result = result;
}

// Takes in what has arrived and settles the attempt once its answer is known.
void advance(platform::SerialPorts& ports, const platform::Clock& clock, Attempt& attempt) {
    bool deviceGone = false;
    char buffer[kReplyBufferSize];
    while (attempt.reply.size() < kReplyBufferSize) {
        // Asking only for the room that is left keeps the reply within kReplyBufferSize over
        // several reads.
        const int n = ports.readComm(attempt.id, buffer, kReplyBufferSize - attempt.reply.size());
        if (n < 0) {
            deviceGone = true;
        }
        if (n <= 0) {
            break;
        }
        attempt.reply.append(buffer, static_cast<std::size_t>(n));
    }
    // The whole reply so far is tested, so an "O" and a "K" from separate reads still match, while
    // an echo of the command alone does not. This comes before the failure tests, so an answer
    // counts even if the device vanished or the time ran out in the same pass.
    if (IsModemReply(attempt.reply)) {
        finish(ports, attempt, static_cast<std::int16_t>(attempt.id));
    } else if (deviceGone || attempt.reply.size() >= kReplyBufferSize ||
               elapsedSince(clock, attempt.start) >= kReplyWindowMs) {
        finish(ports, attempt, kNoModemAnswered);
    }
}

// The result of probing in order, once every port that could still change it is settled.
std::optional<std::int16_t> decide(const std::vector<Attempt>& attempts) {
    std::int16_t last = kNoModemAnswered;
    for (const Attempt& attempt : attempts) {
        // An earlier port still open blocks the decision: if COM2 has answered while COM1 is
        // silent, nothing is settled until COM1 answers or its window ends.
        if (!attempt.done) {
            return std::nullopt;
        }
        if (attempt.result != kNoModemAnswered && attempt.result != kPortNotOpened) {
            return attempt.result;
        }
        // Without an answer the last port's result stands: 99 then 100 gives 100, and 100 then 99
        // gives 99.
        last = attempt.result;
    }
    return last;
}

}  // namespace

void SweepComPorts(platform::SerialPorts& ports, PortStatus& status) {
    for (int n = 1; n <= 4; ++n) {
        const int id = ports.openComm(n, kCommQueueSize, kCommQueueSize);
        if (id >= 0) {
            ports.closeComm(id);
            status[n - 1] = static_cast<std::int16_t>(id);
        } else if (id == platform::SerialPorts::kInUse) {
            // A port held elsewhere exists, so it gets its index, 1 for COM2, and SearchModem will
            // still try it.
            status[n - 1] = static_cast<std::int16_t>(n - 1);
        } else {
            status[n - 1] = static_cast<std::int16_t>(id);
        }
    }
}

bool IsModemReply(std::string_view reply) {
    const std::string upper = platform::upperCased(reply);
    return upper.find("OK") != std::string::npos || upper.find('0') != std::string::npos;
}

std::int16_t ProbeModemPorts(platform::SerialPorts& ports, const platform::Clock& clock,
                             const std::vector<int>& portNumbers) {
    std::vector<Attempt> attempts;
    for (const int portNumber : portNumbers) {
        Attempt attempt;
        attempt.portNumber = portNumber;
        attempts.push_back(attempt);
        // Every port is started before any is read, so the reply windows overlap: four silent
        // ports take about 3 seconds instead of 12.
        begin(ports, clock, attempts.back());
    }
    while (true) {
        for (Attempt& attempt : attempts) {
            if (!attempt.done) {
                advance(ports, clock, attempt);
            }
        }
        if (const auto result = decide(attempts)) {
            for (Attempt& attempt : attempts) {
                if (!attempt.done) {
                    // Ports behind the winner may still be open and are closed here. Their result
                    // no longer matters, and settled ones are skipped so that none is closed
                    // twice.
                    finish(ports, attempt, kNoModemAnswered);
                }
            }
            return *result;
        }
        std::vector<int> waiting;
        std::uint32_t wait = kReplyWindowMs;
        for (const Attempt& attempt : attempts) {
            if (!attempt.done) {
                waiting.push_back(attempt.id);
                const std::uint32_t elapsed = elapsedSince(clock, attempt.start);
                // The shortest remaining time governs the wait: with 500 and 460 ms elapsed it is
                // 2500 ms. An expired window gives 0, since the unsigned subtraction would wrap to
                // a huge value.
                wait = std::min(wait, elapsed >= kReplyWindowMs ? 0 : kReplyWindowMs - elapsed);
            }
        }
        ports.waitForAnyInput(waiting, static_cast<int>(wait));
    }
}

std::int16_t ProbeModemPort(platform::SerialPorts& ports, const platform::Clock& clock,
                            int portNumber) {
    return ProbeModemPorts(ports, clock, {portNumber});
}

void BusyWait(const platform::Clock& clock, std::uint32_t ms) {
    const std::uint32_t start = clock.tickCount();
    while (elapsedSince(clock, start) < ms) {
    }
}

int SearchModem(platform::SerialPorts& ports, const platform::Clock& clock,
                const PortStatus& status) {
    std::vector<int> present;
    for (int i = 0; i < 4; ++i) {
        if (status[i] >= 0) {
            present.push_back(i + 1);
        }
    }
    const std::int16_t result = ProbeModemPorts(ports, clock, present);
    // An index of 2 becomes port 3. The two codes pass through unchanged, as adding one to 99
    // would turn it into 100.
    return result == kNoModemAnswered || result == kPortNotOpened ? result : result + 1;
}

int StartupModemSearch(platform::SerialPorts& ports, const platform::Clock& clock,
                       platform::MessageBoxes& boxes, PortStatus& status) {
    SweepComPorts(ports, status);
    const auto& key = settingkeys::nComPort;
    int comPort =
        platform::GetPrivateProfileInt(key.section, key.key, key.defaultValue, kSettingsFile);
    // A stored port number skips the search and its warnings. When no port is present, the search
    // gets an empty list and returns 99, so the warning is the one for a modem not found.
    if (comPort == kNoModemAnswered) {
        comPort = SearchModem(ports, clock, status);
        if (comPort == kNoModemAnswered) {
            ShowMessage(boxes, kWarningCaption, "%s", kModemNotFoundText);
        } else if (comPort == kPortNotOpened) {
            ShowMessage(boxes, kWarningCaption, "%s", kPortNotOpenedText);
        }
    }
    // 99 and 100 are results of the search, never settings: the next start searches again.
    const std::string text = std::to_string(comPort);
    platform::WritePrivateProfileString(key.section, key.key, comPort >= 5 ? nullptr : text.c_str(),
                                        kSettingsFile);
    return comPort;
}

}  // namespace meter
