/*
 * Decides when a session begins and ends by polling a line and a trigger, and tells the model, the
 * session clock and the recorder. OnDetectTick logs on at once when both are present or, with
 * SeekAddress at 1, hands over to OnSeekTick, which looks up the local host until OnLookupReply
 * receives an address that is not loopback. The detect timer is stopped during a seek and must be
 * set again when it ends, or a lost connection would go unnoticed. The lookup's handle and pending
 * flag keep late replies from starting a session.
 */
#include "meter/engine/detection.h"

#include <algorithm>
#include <cstdio>

#include "meter/engine/metermodel.h"
#include "meter/engine/meterwindow.h"
#include "meter/engine/sessionclock.h"
#include "platform/hostlookup.h"
#include "platform/networkinterfaces.h"
#include "platform/timers.h"

namespace meter {

namespace {

std::string DottedAddress(const std::array<std::uint8_t, 4>& a) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    return text;
}

}  // namespace

// Without a reply handler this only makes the host name known and returns 0; no lookup is started.
// StartSeek calls it that way to have the name ready for its announcement.
int AddressLookup::LookUpLocalHost(platform::LookupReplyHandler onReply) {
    auto& hosts = model_.services().hosts;
    if (!started_) {
        started_ = true;
        model_.setHostName(hosts.localHostName());
    }
    if (!onReply) {
        return 0;
    }
    return hosts.startLookup(model_.hostName(), std::move(onReply));
}

void AddressLookup::Stop() {
    if (started_) {
        model_.services().hosts.cancelAll();
        // Clearing the flag makes the next seek ask for the host name again, so a name changed in
        // the meantime is picked up.
        started_ = false;
    }
}

DetectionMethods& Detection::Methods() {
    const auto& s = model_.settings();
    // These are the settings that call for a rebuild. The comparison is made at each call, so a
    // changed trigger or port takes effect at the next tick, while unchanged settings keep the
    // same objects.
    auto from = std::make_tuple(s.Trigger, s.Trigger2, int{s.CarrierDetect}, s.portIndex);
    if (from != builtFrom_ || !methods_.line) {
        methods_ = BuildDetectionMethods(s, model_.services());
        builtFrom_ = std::move(from);
    }
    return methods_;
}

void Detection::ShowNotConnected() {
    model_.announceConnection(ConnectionShown::NotActive);
    model_.SetTitle(kMeterTitle);
    model_.forgetAddress();
}

void Detection::StartSeek() {
    // The preference is set before the seek timer starts, so it is in place for the first lookup.
    model_.services().hosts.preferInterface(Methods().addressInterface);
    lookup_.LookUpLocalHost();
    model_.announceAddressSought(model_.hostName());
    model_.services().timers.setTimer(kSeekTimer, 1000);
}

void Detection::LogOnWithoutAddress() {
    model_.sessionLoggedOn();
    const platform::CalendarTime now = clock_.MarkTickNow();
    model_.announceConnection(ConnectionShown::InternetActive);
    model_.SetTitle("<Internet Active>");
    recorder_.WriteSessionEvent(now, true);
    clock_.CheckAlerts(now);  // arms them with the balance the session starts with
}

void Detection::LogOff() {
    // The last tick is counted while the model still has its session, and the time it returns is
    // the one recorded as the session's end.
    const platform::CalendarTime now = clock_.CountLastTick();
    model_.sessionLoggedOff();
    recorder_.WriteSessionEvent(now, false);
    ShowNotConnected();
    lookup_.Stop();
}

void Detection::OnDetectTick() {
    auto& timers = model_.services().timers;
    DetectionMethods& methods = Methods();
    if (!methods.line->present()) {
        // This undoes the carrier display, also when no session came of it. LogOff below is needed
        // only if one did.
        if (carrierSeen_) {
            model_.announceConnection(ConnectionShown::NotActive);
            model_.SetTitle(kMeterTitle);
            carrierSeen_ = false;
        }
        if (model_.connected()) {
            LogOff();
        }
        // Without the line the trigger is not even asked, so it cannot start a session alone.
        return;
    }
    // carrierSeen_ keeps this announcement to one, where the tick would otherwise repeat it each
    // second.
    if (!model_.connected() && !carrierSeen_ && methods.showsCarrier) {
        carrierSeen_ = true;
        model_.announceConnection(ConnectionShown::CarrierOn);
        model_.SetTitle("Carrier Detected...");
    }
    const bool trigger = methods.trigger->present();
    if (trigger && !model_.connected()) {
        // Stopped before either way of logging on: the direct one sets it again just below, while
        // a seek leaves it off until it succeeds or the carrier goes.
        timers.killTimer(kDetectTimer);
        carrierSeen_ = true;
        if (model_.settings().SeekAddress == 1) {
            StartSeek();
        } else {
            LogOnWithoutAddress();
            timers.setTimer(kDetectTimer, 1000);
        }
    } else if (!trigger && model_.connected()) {
        LogOff();
    }
}

void Detection::OnSeekTick() {
    auto& timers = model_.services().timers;
    if (Methods().line->present()) {
        timers.killTimer(kSeekTimer);
        // The pending flag gives the tick its meaning: not pending, it starts an attempt; pending,
        // the attempt has run out of time. With no reply at all, a new attempt starts about every
        // 6 seconds, 5 of waiting and 1 of pause.
        if (!lookup_.pending()) {
            lookup_.setHandle(lookup_.LookUpLocalHost(
                [this](const platform::LookupReply& reply) { OnLookupReply(reply); }));
            lookup_.setPending(true);
            timers.setTimer(kSeekTimer, 5000);
        } else {
            // No reply within 5 s: give this attempt up, try again in a second.
            model_.services().hosts.cancel(lookup_.handle());
            lookup_.setPending(false);
            timers.setTimer(kSeekTimer, 1000);
        }
        return;
    }
    // The carrier went during the seek: no session, nothing logged.
    timers.killTimer(kSeekTimer);
    timers.setTimer(kDetectTimer, 1000);
    lookup_.setPending(false);
    ShowNotConnected();
    lookup_.Stop();  // drops the outstanding lookup: a late reply must not log on
}

void Detection::OnLookupReply(const platform::LookupReply& reply) {
    if (!reply.succeeded()) {
        return;  // a failed lookup: the seek goes on
    }
    // Only the reply to the attempt still pending can log a session on.
    if (!lookup_.pending() || reply.handle != lookup_.handle() || model_.connected()) {
        return;
    }
    auto& services = model_.services();
    const platform::HostEntry entry = services.hosts.takeReply(reply.handle);
    // A loopback address proves no connection (a host name often resolves to
    // 127.0.1.1): such a reply is no answer, and the seek goes on.
    const auto address =
        std::find_if(entry.addresses.begin(), entry.addresses.end(),
                     [](const auto& a) { return !platform::isLoopbackAddress(a); });
    // Pending stays true here, as after a failed reply, so the running 5 s timer ends this attempt
    // and the next one follows a second later.
    if (address == entry.addresses.end()) {
        return;
    }
    services.timers.killTimer(kSeekTimer);
    lookup_.setPending(false);
    const std::string ipText = DottedAddress(*address);
    model_.sessionLoggedOn(entry.officialName, ipText);
    const platform::CalendarTime now = clock_.MarkTickNow();
    model_.announceConnection(ConnectionShown::InternetActive);
    model_.SetTitle(model_.titleDisplay() ? "IP " + ipText : ipText);
    model_.announceAddress(model_.hostName(), model_.ipText());
    recorder_.WriteSessionEvent(now, true);
    clock_.CheckAlerts(now);
    // Detection takes over again, now to notice when the line or the trigger goes and log the
    // session off.
    services.timers.setTimer(kDetectTimer, 1000);
    lookup_.Stop();
}

}  // namespace meter
