#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/messages.h"

namespace meter {

class Meter;
struct MeterSettings;

// Connection detection. Timer 2 watches the carrier and the trigger windows
// every second and logs sessions on and off; timer 3 seeks the host's address
// (5-second lookups with 1-second pauses) while a connection waits for it; the
// lookup reply (message 1025) logs the session on with its address. The seek's
// state and the host's name and address are its own; the session it logs on or
// off is the meter's.
class Detection {
public:
    explicit Detection(Meter& meter) : meter_(meter) {}

    void OnDetectTick();
    void OnSeekTick();
    void OnLookupReply(platform::WParam handle, platform::LParam lParam);
    // The LOGOFF of a detected session.
    void LogOff();
    // Start-up: no carrier seen yet.
    void Reset() { carrierSeen_ = false; }

    // The host's name and address while known ("" and "Not Resolved" otherwise).
    const std::string& hostName() const { return hostName_; }
    const std::string& ipText() const { return ipText_; }

private:
    void StopLookups();
    void ShowNotConnected();
    void StartSeek();
    // Starts the lookup service and fetches the host name when it is not started
    // yet; then, if asked, starts a lookup of the host name and returns its handle.
    int LookUpLocalHost(bool makeRequest);
    // The carrier and trigger tests.
    bool CarrierPresent();
    bool TriggerPresent();
    bool InterfaceUp(const std::string& name);
    // The LOGON without an address.
    void LogOnWithoutAddress();

    Meter& meter_;
    bool carrierSeen_ = false;
    bool lookupPending_ = false;
    bool winsockStarted_ = false;
    int lookupHandle_ = 0;
    std::string hostName_;
    std::string ipText_ = "Not Resolved";
};

// The interface NAME of a trigger "<interface NAME>"; nullopt for any other
// trigger. Such a trigger means: a session runs while that network interface is
// up and running. It stands in for the carrier and the window tests both.
std::optional<std::string> InterfaceTriggerName(const std::string& trigger);

// Whether detection reads the modem's carrier line: CarrierDetect is on and the
// trigger is no network interface (which stands in for the carrier).
bool ReadsCarrierLine(const MeterSettings& settings);

// The trigger texts of the network interfaces present now ("<interface ppp0>", ...),
// for a trigger list to offer after the dialer titles; empty without interfaces.
std::vector<std::string> InterfaceTriggerTitles(Meter& meter);

}  // namespace meter
