#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/messages.h"

namespace meter {

class Meter;

// Connection detection. Timer 2 watches the carrier and the trigger windows
// every second and logs sessions on and off; timer 3 seeks the host's address
// (5-second lookups with 1-second pauses) while a connection waits for it; the
// lookup reply (message 1025) logs the session on with its address.
void OnDetectTick(Meter& meter);
void OnSeekTick(Meter& meter);
void OnLookupReply(Meter& meter, platform::WParam handle, platform::LParam lParam);

// Starts the lookup service and fetches the host name when it is not started
// yet; then, if asked, starts a lookup of the host name and returns its handle.
int LookUpLocalHost(Meter& meter, bool alreadyStarted, bool makeRequest);

// The interface NAME of a trigger "<interface NAME>"; nullopt for any other
// trigger. Such a trigger means: a session runs while that network interface is
// up and running. It stands in for the carrier and the window tests both.
std::optional<std::string> InterfaceTriggerName(const std::string& trigger);

// The trigger texts of the network interfaces present now ("<interface ppp0>", ...),
// for a trigger list to offer after the dialer titles; empty without interfaces.
std::vector<std::string> InterfaceTriggerTitles(Meter& meter);

// The carrier and trigger tests.
bool CarrierPresent(Meter& meter);
bool TriggerPresent(Meter& meter);

// The LOGON without an address and the LOGOFF of a detected session.
void LogOnWithoutAddress(Meter& meter);
void LogOff(Meter& meter);

}  // namespace meter
