#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/messagebox.h"
#include "platform/serial.h"

namespace meter {

// Per port COM1..COM4: the port's zero-based index when it exists (it opened, or
// another program holds it), otherwise the negative open error.
using PortStatus = std::array<std::int16_t, 4>;

// Probe results besides a port index.
inline constexpr std::int16_t kNoModemAnswered = 99;
inline constexpr std::int16_t kPortNotOpened = 100;

inline constexpr std::uint32_t kReplyWindowMs = 3000;
inline constexpr std::size_t kCommQueueSize = 128;
inline constexpr std::size_t kReplyBufferSize = 128;

inline constexpr const char* kWarningCaption = "Warning";
inline constexpr const char* kModemNotFoundText =
    "Kronodex© could not find your MODEM...\n(It may not be turned ON!)\n\nClose Kronodex© and "
    "try again\nor choose SETUP from inside Kronodex©\nand specify your MODEM PORT directly!";
inline constexpr const char* kPortNotOpenedText =
    "Kronodex© could not open your Com Port...\n(It may be in use!)\n\nClose Kronodex© and try "
    "again\nor choose SETUP from inside Kronodex©\nand specify your MODEM PORT directly!";

// Opens and at once closes COM1..COM4 and records which exist in `status`.
void SweepComPorts(platform::SerialPorts& ports, PortStatus& status);

// True when a modem reply counts as an answer to "AT": it contains "OK" in any
// letter case, or the character '0' (the numeric OK result code).
bool IsModemReply(std::string_view reply);

// Sends "AT" to COM`portNumber` and waits up to kReplyWindowMs for an answer,
// returning as soon as one has come. Result: the port's index (portNumber - 1)
// when a modem answered, kNoModemAnswered when the port opened but nothing
// acceptable came back, kPortNotOpened when it could not be opened or the
// number is outside 1..4.
std::int16_t ProbeModemPort(platform::SerialPorts& ports, const platform::Clock& clock,
                            int portNumber);

// Probes the ports all at once, within one reply window, and returns what
// probing them one after another in the given order would: the index of the
// first port that answers (a later port's answer does not win while an earlier
// one may still answer), else the result of the last port (kNoModemAnswered or
// kPortNotOpened); kNoModemAnswered for an empty list. Every port is closed on return.
std::int16_t ProbeModemPorts(platform::SerialPorts& ports, const platform::Clock& clock,
                             const std::vector<int>& portNumbers);

// Returns once `ms` milliseconds of the clock's tick count have passed since the
// call, polling without doing anything else. Correct across the 32-bit wrap.
void BusyWait(const platform::Clock& clock, std::uint32_t ms);

// Searches the existing ports of `status` for a modem. Returns the port number
// 1..4 of the modem, kNoModemAnswered or kPortNotOpened.
int SearchModem(platform::SerialPorts& ports, const platform::Clock& clock,
                const PortStatus& status);

// The start-up step: sweeps the ports into `status`; when Comm Port/nComPort of
// Kronodex.ini is absent (or 99) searches for the modem, warning the user when
// none is found or the port could not be opened. Writes the port number back,
// or removes the key when it is 5 or more so that the next start searches again.
// Returns the nComPort to use.
int StartupModemSearch(platform::SerialPorts& ports, const platform::Clock& clock,
                       platform::MessageBoxes& boxes, PortStatus& status);

}  // namespace meter
