#include "meter/engine/detection.h"

#include <algorithm>
#include <cstdio>

#include "meter/engine/meter.h"
#include "meter/engine/metersettings.h"
#include "meter/engine/sessionlog.h"
#include "platform/hostlookup.h"
#include "platform/networkinterfaces.h"
#include "platform/serial.h"
#include "platform/timers.h"
#include "platform/toplevelwindows.h"

namespace meter {

namespace {

std::string DottedAddress(const std::array<std::uint8_t, 4>& a) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    return text;
}

}  // namespace

std::optional<std::string> InterfaceTriggerName(const std::string& trigger) {
    constexpr std::string_view kPrefix = "<interface ";
    if (!trigger.starts_with(kPrefix) || !trigger.ends_with(">")) {
        return std::nullopt;
    }
    std::string name = trigger.substr(kPrefix.size(), trigger.size() - kPrefix.size() - 1);
    // A kernel interface name: 1 to 15 characters, no blank or slash.
    if (name.empty() || name.size() > 15 || name.find_first_of(" /\t") != std::string::npos) {
        return std::nullopt;
    }
    return name;
}

bool ReadsCarrierLine(const MeterSettings& settings) {
    return settings.CarrierDetect == 1 && !InterfaceTriggerName(settings.Trigger);
}

std::vector<std::string> InterfaceTriggerTitles(Meter& meter) {
    std::vector<std::string> titles;
    if (meter.sys.interfaces != nullptr) {
        for (const std::string& name : platform::TriggerInterfaceNames(*meter.sys.interfaces)) {
            titles.push_back("<interface " + name + ">");
        }
    }
    return titles;
}

// Ends the use of the lookup service; outstanding requests are dropped.
void Detection::StopLookups() {
    if (winsockStarted_) {
        meter_.sys.hosts.cancelAll();
        winsockStarted_ = false;
    }
}

void Detection::ShowNotConnected() {
    meter_.announceConnection(ConnectionShown::NotActive);
    meter_.SetTitle(kMeterTitle);
    hostName_.clear();
    ipText_ = "Not Resolved";
    meter_.announceAddress(hostName_, ipText_);
}

bool Detection::InterfaceUp(const std::string& name) {
    return meter_.sys.interfaces != nullptr &&
           platform::InterfaceRunning(*meter_.sys.interfaces, name);
}

void Detection::StartSeek() {
    // With an interface trigger the address is that interface's.
    meter_.sys.hosts.preferInterface(InterfaceTriggerName(meter_.settings.Trigger).value_or(""));
    LookUpLocalHost(false);
    meter_.announceAddressSought(hostName_);
    meter_.sys.timers.setTimer(kSeekTimer, 1000);
}

bool Detection::CarrierPresent() {
    // The interface being up is the sign of the connection, whatever CarrierDetect says.
    if (const auto name = InterfaceTriggerName(meter_.settings.Trigger)) {
        return InterfaceUp(*name);
    }
    if (meter_.settings.CarrierDetect != 1) {
        return true;
    }
    return meter_.sys.serial.carrierDetect(meter_.settings.portIndex);
}

bool Detection::TriggerPresent() {
    const auto& s = meter_.settings;
    if (s.Trigger == "<None>") {
        return true;
    }
    if (const auto name = InterfaceTriggerName(s.Trigger)) {
        return InterfaceUp(*name);
    }
    return meter_.sys.topWindows.findWindow(s.Trigger) ||
           meter_.sys.topWindows.findWindow(s.Trigger2);
}

int Detection::LookUpLocalHost(bool makeRequest) {
    if (!winsockStarted_) {
        winsockStarted_ = true;
        hostName_ = meter_.sys.hosts.localHostName().substr(0, 127);
    }
    if (!makeRequest) {
        return 0;
    }
    return meter_.sys.hosts.startLookup(hostName_, kLookupReply);
}

void Detection::LogOnWithoutAddress() {
    meter_.connected_ = true;
    const platform::CalendarTime now = meter_.sessionClock_.MarkTickNow();
    meter_.announceConnection(ConnectionShown::InternetActive);
    meter_.SetTitle("<Internet Active>");
    LogSessionEvent(meter_, now, true);
    meter_.sessionClock_.CheckAlerts(now);  // arms them with the balance the session starts with
}

void Detection::LogOff() {
    const platform::CalendarTime now = meter_.sessionClock_.CountLastTick();
    meter_.connected_ = false;
    LogSessionEvent(meter_, now, false);
    ShowNotConnected();
    StopLookups();
}

void Detection::OnDetectTick() {
    auto& timers = meter_.sys.timers;
    if (!CarrierPresent()) {
        if (carrierSeen_) {
            meter_.announceConnection(ConnectionShown::NotActive);
            meter_.SetTitle(kMeterTitle);
            carrierSeen_ = false;
        }
        if (meter_.connected_) {
            LogOff();
        }
        return;
    }
    if (!meter_.connected_ && !carrierSeen_ && meter_.settings.CarrierDetect == 1 &&
        !InterfaceTriggerName(meter_.settings.Trigger)) {
        carrierSeen_ = true;
        meter_.announceConnection(ConnectionShown::CarrierOn);
        meter_.SetTitle("Carrier Detected...");
    }
    const bool trigger = TriggerPresent();
    if (trigger && !meter_.connected_) {
        timers.killTimer(kDetectTimer);
        carrierSeen_ = true;
        if (meter_.settings.SeekAddress == 1) {
            StartSeek();
        } else {
            LogOnWithoutAddress();
            timers.setTimer(kDetectTimer, 1000);
        }
    } else if (!trigger && meter_.connected_) {
        LogOff();
    }
}

void Detection::OnSeekTick() {
    auto& timers = meter_.sys.timers;
    if (CarrierPresent()) {
        timers.killTimer(kSeekTimer);
        if (!lookupPending_) {
            lookupHandle_ = LookUpLocalHost(true);
            lookupPending_ = true;
            timers.setTimer(kSeekTimer, 5000);
        } else {
            // No reply within 5 s: give this attempt up, try again in a second.
            meter_.sys.hosts.cancel(lookupHandle_);
            lookupPending_ = false;
            timers.setTimer(kSeekTimer, 1000);
        }
        return;
    }
    // The carrier went during the seek: no session, nothing logged.
    timers.killTimer(kSeekTimer);
    timers.setTimer(kDetectTimer, 1000);
    lookupPending_ = false;
    ShowNotConnected();
    StopLookups();  // drops the outstanding lookup: a late reply must not log on
}

void Detection::OnLookupReply(platform::WParam handle, platform::LParam lParam) {
    if (platform::highWord(lParam) != 0) {
        return;  // a failed lookup: the seek goes on
    }
    // Only the reply to the attempt still pending can log a session on.
    if (!lookupPending_ || static_cast<int>(handle) != lookupHandle_ || meter_.connected_) {
        return;
    }
    const platform::HostEntry entry = meter_.sys.hosts.takeReply(static_cast<int>(handle));
    // A loopback address proves no connection (a host name often resolves to
    // 127.0.1.1): such a reply is no answer, and the seek goes on.
    const auto address =
        std::find_if(entry.addresses.begin(), entry.addresses.end(),
                     [](const auto& a) { return !platform::isLoopbackAddress(a); });
    if (address == entry.addresses.end()) {
        return;
    }
    meter_.sys.timers.killTimer(kSeekTimer);
    lookupPending_ = false;
    meter_.connected_ = true;
    hostName_ = entry.officialName.substr(0, 127);
    ipText_ = DottedAddress(*address);
    const platform::CalendarTime now = meter_.sessionClock_.MarkTickNow();
    meter_.announceConnection(ConnectionShown::InternetActive);
    meter_.SetTitle(meter_.titleDisplay() ? "IP " + ipText_ : ipText_);
    meter_.announceAddress(hostName_, ipText_);
    LogSessionEvent(meter_, now, true);
    meter_.sessionClock_.CheckAlerts(now);
    meter_.sys.timers.setTimer(kDetectTimer, 1000);
    StopLookups();
}

}  // namespace meter
