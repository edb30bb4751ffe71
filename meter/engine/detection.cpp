#include "meter/engine/detection.h"

#include <algorithm>
#include <cstdio>

#include "meter/engine/alerts.h"
#include "meter/engine/meter.h"
#include "meter/engine/sessionlog.h"
#include "platform/hostlookup.h"
#include "platform/networkinterfaces.h"
#include "platform/serial.h"
#include "platform/timers.h"
#include "platform/toplevelwindows.h"

namespace meter {

namespace {

// Ends the use of the lookup service; outstanding requests are dropped.
void StopLookups(Meter& meter) {
    if (meter.winsockStarted) {
        meter.sys.hosts.cancelAll();
        meter.winsockStarted = 0;
    }
}

void ShowNotConnected(Meter& meter) {
    meter.announceConnection(ConnectionShown::NotActive);
    meter.SetTitle(kMeterTitle);
    meter.hostName.clear();
    meter.ipText = "Not Resolved";
    meter.announceAddress();
}

std::string DottedAddress(const std::array<std::uint8_t, 4>& a) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    return text;
}

bool InterfaceUp(Meter& meter, const std::string& name) {
    return meter.sys.interfaces != nullptr &&
           platform::InterfaceRunning(*meter.sys.interfaces, name);
}

void StartSeek(Meter& meter) {
    // With an interface trigger the address is that interface's.
    meter.sys.hosts.preferInterface(InterfaceTriggerName(meter.settings.Trigger).value_or(""));
    LookUpLocalHost(meter, meter.winsockStarted != 0, false);
    meter.announceAddressSought();
    meter.sys.timers.setTimer(kSeekTimer, 1000);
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

std::vector<std::string> InterfaceTriggerTitles(Meter& meter) {
    std::vector<std::string> titles;
    if (meter.sys.interfaces != nullptr) {
        for (const std::string& name : platform::TriggerInterfaceNames(*meter.sys.interfaces)) {
            titles.push_back("<interface " + name + ">");
        }
    }
    return titles;
}

bool CarrierPresent(Meter& meter) {
    // The interface being up is the sign of the connection, whatever CarrierDetect says.
    if (const auto name = InterfaceTriggerName(meter.settings.Trigger)) {
        return InterfaceUp(meter, *name);
    }
    if (meter.settings.CarrierDetect != 1) {
        return true;
    }
    return meter.sys.serial.carrierDetect(meter.settings.portIndex);
}

bool TriggerPresent(Meter& meter) {
    const auto& s = meter.settings;
    if (s.Trigger == "<None>") {
        return true;
    }
    if (const auto name = InterfaceTriggerName(s.Trigger)) {
        return InterfaceUp(meter, *name);
    }
    return meter.sys.topWindows.findWindow(s.Trigger) ||
           meter.sys.topWindows.findWindow(s.Trigger2);
}

int LookUpLocalHost(Meter& meter, bool alreadyStarted, bool makeRequest) {
    if (!alreadyStarted) {
        meter.winsockStarted = 1;
        meter.hostName = meter.sys.hosts.localHostName().substr(0, 127);
    }
    if (!makeRequest) {
        return 0;
    }
    return meter.sys.hosts.startLookup(meter.hostName, kLookupReply);
}

void LogOnWithoutAddress(Meter& meter) {
    meter.connected = 1;
    meter.lastTick = meter.sys.clock.now();
    meter.announceConnection(ConnectionShown::InternetActive);
    meter.SetTitle("<Internet Active>");
    LogSessionEvent(meter, meter.lastTick, true);
    CheckAlerts(meter, meter.lastTick);  // arms them with the balance the session starts with
}

void LogOff(Meter& meter) {
    meter.lastTick = meter.sys.clock.now();
    meter.connected = 0;
    LogSessionEvent(meter, meter.lastTick, false);
    ShowNotConnected(meter);
    StopLookups(meter);
}

void OnDetectTick(Meter& meter) {
    auto& timers = meter.sys.timers;
    if (!CarrierPresent(meter)) {
        if (meter.carrierSeen) {
            meter.announceConnection(ConnectionShown::NotActive);
            meter.SetTitle(kMeterTitle);
            meter.carrierSeen = 0;
        }
        if (meter.connected) {
            LogOff(meter);
        }
        return;
    }
    if (!meter.connected && !meter.carrierSeen && meter.settings.CarrierDetect == 1 &&
        !InterfaceTriggerName(meter.settings.Trigger)) {
        meter.carrierSeen = 1;
        meter.announceConnection(ConnectionShown::CarrierOn);
        meter.SetTitle("Carrier Detected...");
    }
    const bool trigger = TriggerPresent(meter);
    if (trigger && !meter.connected) {
        timers.killTimer(kDetectTimer);
        meter.carrierSeen = 1;
        if (meter.settings.SeekAddress == 1) {
            StartSeek(meter);
        } else {
            LogOnWithoutAddress(meter);
            timers.setTimer(kDetectTimer, 1000);
        }
    } else if (!trigger && meter.connected) {
        LogOff(meter);
    }
}

void OnSeekTick(Meter& meter) {
    auto& timers = meter.sys.timers;
    if (CarrierPresent(meter)) {
        timers.killTimer(kSeekTimer);
        if (!meter.lookupPending) {
            meter.lookupHandle = LookUpLocalHost(meter, meter.winsockStarted != 0, true);
            meter.lookupPending = 1;
            timers.setTimer(kSeekTimer, 5000);
        } else {
            // No reply within 5 s: give this attempt up, try again in a second.
            meter.sys.hosts.cancel(meter.lookupHandle);
            meter.lookupPending = 0;
            timers.setTimer(kSeekTimer, 1000);
        }
        return;
    }
    // The carrier went during the seek: no session, nothing logged.
    timers.killTimer(kSeekTimer);
    timers.setTimer(kDetectTimer, 1000);
    meter.lookupPending = 0;
    ShowNotConnected(meter);
    StopLookups(meter);  // drops the outstanding lookup: a late reply must not log on
}

void OnLookupReply(Meter& meter, platform::WParam handle, platform::LParam lParam) {
    if (platform::highWord(lParam) != 0) {
        return;  // a failed lookup: the seek goes on
    }
    // Only the reply to the attempt still pending can log a session on.
    if (!meter.lookupPending || static_cast<int>(handle) != meter.lookupHandle || meter.connected) {
        return;
    }
    const platform::HostEntry entry = meter.sys.hosts.takeReply(static_cast<int>(handle));
    // A loopback address proves no connection (a host name often resolves to
    // 127.0.1.1): such a reply is no answer, and the seek goes on.
    const auto address =
        std::find_if(entry.addresses.begin(), entry.addresses.end(),
                     [](const auto& a) { return !platform::isLoopbackAddress(a); });
    if (address == entry.addresses.end()) {
        return;
    }
    meter.sys.timers.killTimer(kSeekTimer);
    meter.lookupPending = 0;
    meter.connected = 1;
    meter.hostName = entry.officialName.substr(0, 127);
    meter.ipText = DottedAddress(*address);
    meter.lastTick = meter.sys.clock.now();
    meter.announceConnection(ConnectionShown::InternetActive);
    meter.SetTitle(meter.titleDisplay ? "IP " + meter.ipText : meter.ipText);
    meter.announceAddress();
    LogSessionEvent(meter, meter.lastTick, true);
    CheckAlerts(meter, meter.lastTick);
    meter.sys.timers.setTimer(kDetectTimer, 1000);
    StopLookups(meter);
}

}  // namespace meter
