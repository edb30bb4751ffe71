#pragma once

#include <string>
#include <tuple>

#include "meter/engine/detectionmethods.h"
#include "meter/engine/sessionrecorder.h"
#include "platform/clock.h"
#include "platform/hostlookup.h"

namespace meter {

class MeterModel;
class SessionClock;

// The address seek: the lookup of the host's name, 5-second attempts with
// 1-second pauses, while a connection waits for its address.
class AddressLookup {
public:
    explicit AddressLookup(MeterModel& model) : model_(model) {}
    // Nothing answers once the seek is gone.
    ~AddressLookup() { Stop(); }
    AddressLookup(const AddressLookup&) = delete;
    AddressLookup& operator=(const AddressLookup&) = delete;
    // Starts the lookup service and fetches the host name when it is not started
    // yet; then, given where its answer goes, starts a lookup of the host name and
    // returns its handle.
    int LookUpLocalHost(platform::LookupReplyHandler onReply = {});
    // Ends the use of the lookup service; outstanding requests are dropped.
    void Stop();
    bool pending() const { return pending_; }
    void setPending(bool pending) { pending_ = pending; }
    int handle() const { return handle_; }
    void setHandle(int handle) { handle_ = handle; }

private:
    MeterModel& model_;
    bool pending_ = false;
    bool started_ = false;
    int handle_ = 0;
};

// Connection detection. Timer 2 asks the methods the settings name (the line:
// the modem's carrier or what stands in for it; the trigger: the dialer's
// window or what stands in for it) every second and logs sessions on and off;
// timer 3 seeks the host's address while a connection waits for it; the
// lookup's answer logs the session on with its address. The methods are built
// from the settings once, and again only when the settings they come from change.
class Detection {
public:
    Detection(MeterModel& model, SessionClock& clock, SessionRecorder& recorder)
        : model_(model), clock_(clock), recorder_(recorder), lookup_(model) {}

    void OnDetectTick();
    void OnSeekTick();
    void OnLookupReply(const platform::LookupReply& reply);
    // The LOGOFF of a detected session.
    void LogOff();
    // Start-up: no carrier seen yet.
    void Reset() { carrierSeen_ = false; }

private:
    // The methods, built anew when the settings they come from changed.
    DetectionMethods& Methods();
    void ShowNotConnected();
    void StartSeek();
    // The LOGON without an address.
    void LogOnWithoutAddress();

    MeterModel& model_;
    SessionClock& clock_;
    SessionRecorder& recorder_;
    AddressLookup lookup_;
    bool carrierSeen_ = false;
    DetectionMethods methods_;
    std::tuple<std::string, std::string, int, int> builtFrom_{"", "", -1, -1};
};

}  // namespace meter
