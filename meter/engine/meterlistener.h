#pragma once

#include <string>

#include "meter/engine/usagecounters.h"
#include "platform/clock.h"

namespace meter {

// What the engine says of its connection as it detects it.
enum class ConnectionShown {
    NotActive,       // no carrier, or the session ended
    CarrierOn,       // the modem's carrier, before the dialer's window
    InternetActive,  // a session is logged on
};

// What a window that shows the engine's state hears from it while it is open.
// Each listener owns its controls and decides what to write into them; the
// engine knows none of them. Every event has a default that does nothing.
class MeterListener {
public:
    // The counters moved (a tick, a new day, debit beginning).
    virtual void countersChanged(const UsageCounters& counters) { (void)counters; }
    // The connection's state changed.
    virtual void connectionChanged(ConnectionShown state) { (void)state; }
    // The address seek began for `hostName`: the address is being sought.
    virtual void addressSought(const std::string& hostName) { (void)hostName; }
    // The host name and address the engine knows now: the found ones, or none
    // ("" and "Not Resolved") after a session or a seek ended.
    virtual void addressChanged(const std::string& hostName, const std::string& address) {
        (void)hostName;
        (void)address;
    }
    // Free time began (`charged` false) or ended: whether the charged counters count.
    virtual void chargingChanged(bool charged) { (void)charged; }
    // The session clock ticked at `now`, connected or not.
    virtual void clockTicked(platform::CalendarTime now) { (void)now; }
    // The settings or counters were changed as a whole (Parameter Setup's Apply):
    // show everything again.
    virtual void refreshRequested() {}
    // The session is ending and no one may be there to answer: a window that
    // waits for an answer ends unanswered.
    virtual void sessionEnding() {}

protected:
    ~MeterListener() = default;
};

}  // namespace meter
