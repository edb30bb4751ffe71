#pragma once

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

// The carrier and trigger tests.
bool CarrierPresent(Meter& meter);
bool TriggerPresent(Meter& meter);

// The LOGON without an address and the LOGOFF of a detected session.
void LogOnWithoutAddress(Meter& meter);
void LogOff(Meter& meter);

}  // namespace meter
