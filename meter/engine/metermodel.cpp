#include "meter/engine/metermodel.h"

#include <algorithm>

#include "meter/engine/billingmonth.h"
#include "meter/engine/clockperiods.h"
#include "meter/engine/detectionmethods.h"
#include "meter/engine/settingkeys.h"
#include "meter/engine/settingsfile.h"
#include "meter/engine/showmessage.h"
#include "platform/appwindow.h"
#include "platform/diagnostics.h"
#include "platform/notifications.h"
#include "platform/profile.h"

namespace meter {

FreeTimeModes FreeTimeModes::Of(const MeterSettings& settings) {
    return {settings.NoTimeLimit, settings.FreeTime, settings.FromTo, settings.Daily};
}

void FreeTimeModes::RestoreInto(MeterSettings& settings) const {
    settings.NoTimeLimit = NoTimeLimit;
    settings.FreeTime = FreeTime;
    settings.FromTo = FromTo;
    settings.Daily = Daily;
}

FreeTimeRules FreeTimeRulesOf(const MeterSettings& s) {
    return {s.FreeTime == 1, s.FromTo == 1, s.freeFromMinute,
            s.freeToMinute,  s.Daily == 1,  s.dailyFreeMinutes};
}

FreeTimeOptions FreeTimeOptions::Of(const MeterSettings& s) {
    return {FreeTimeModes::Of(s), s.FromHour,  s.FromMinute, s.ToHour,
            s.ToMinute,           s.DailyHour, s.DailyMinute};
}

MeterModel::MeterModel(MeterServices services) : services_(services) {}

void MeterModel::ShowMessage(const std::string& caption, const std::string& text) const {
    if (!endOfSession_) {
        meter::ShowMessage(services_.boxes, caption.c_str(), "%s", text.c_str());
        return;
    }
    std::string line;
    for (const char c : text) {
        if (c != '\n') {
            line += c;
        } else if (!line.empty() && line.back() != ' ') {
            line += ' ';
        }
    }
    platform::ReportFailure(line);
    if (services_.notifications) {
        services_.notifications->notify(caption, text);
    }
}

void MeterModel::SetTitle(const std::string& title) const {
    services_.window.setTitle(title);
}

void MeterModel::addListener(MeterListener& listener) {
    if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end()) {
        listeners_.push_back(&listener);
    }
}

void MeterModel::removeListener(MeterListener& listener) {
    std::erase(listeners_, &listener);
}

// Each listener hears the event in the order of registration. A copy is walked,
// so that a listener may leave while it hears.
template <typename Event>
void MeterModel::tellListeners(Event&& event) {
    const std::vector<MeterListener*> listening = listeners_;
    for (MeterListener* listener : listening) {
        event(*listener);
    }
}

// The readout is repainted at every tick of the clock, connected or not (a
// repaint shows what changed without an event of its own, such as the present
// counter a LOGON starts again), when the counters move and after a refresh; in
// title display mode the counters are in the title and nothing is repainted. A
// change of connection waits for the next tick, as it always has.
void MeterModel::repaintReadout() const {
    if (!titleDisplay()) {
        services_.window.invalidate();
    }
}

void MeterModel::announceCounters() {
    repaintReadout();
    tellListeners([this](MeterListener& l) { l.countersChanged(counters_); });
}

void MeterModel::announceConnection(ConnectionShown state) {
    tellListeners([state](MeterListener& l) { l.connectionChanged(state); });
}

void MeterModel::announceAddressSought(const std::string& hostName) {
    tellListeners([&hostName](MeterListener& l) { l.addressSought(hostName); });
}

void MeterModel::announceAddress(const std::string& hostName, const std::string& address) {
    tellListeners([&](MeterListener& l) { l.addressChanged(hostName, address); });
}

void MeterModel::announceCharging(bool charged) {
    tellListeners([charged](MeterListener& l) { l.chargingChanged(charged); });
}

void MeterModel::announceClockTick(platform::CalendarTime now) {
    repaintReadout();
    tellListeners([now](MeterListener& l) { l.clockTicked(now); });
}

void MeterModel::announceRefresh() {
    repaintReadout();
    tellListeners([](MeterListener& l) { l.refreshRequested(); });
}

void MeterModel::announceSessionEnding() {
    tellListeners([](MeterListener& l) { l.sessionEnding(); });
}

// --- The start sequence. ---

void MeterModel::loadStartupOptions() {
    LoadStartupOptions(settings_);
}

void MeterModel::checkBillingPeriod(platform::CalendarTime now) {
    CheckBillingPeriod(settings_, counters_, months_, now,
                       [this](const std::string& caption, const std::string& text) {
                           ShowMessage(caption, text);
                       });
}

void MeterModel::findModemPort(bool searchModem) {
    if (!searchModem) {
        // Closing: the port stays as stored, the search is left to the next start.
        settings_.nComPort = ReadProfileInt16(settingkeys::nComPort);
    } else if (!ReadsCarrierLine(settings_)) {
        // The search serves the carrier test alone: without it nothing is probed
        // and nothing asked; the port stays as stored for when it is turned on.
        SweepComPorts(services_.serial, portStatus_);
        settings_.nComPort = ReadProfileInt16(settingkeys::nComPort);
    } else {
        settings_.nComPort = static_cast<std::int16_t>(
            StartupModemSearch(services_.serial, services_.clock, services_.boxes, portStatus_));
    }
    settings_.portIndex = settings_.nComPort - 1;
}

void MeterModel::loadStayOnTop() {
    settings_.StayOnTop = ReadProfileInt16(settingkeys::StayOnTop);
    if (settings_.StayOnTop) {
        topmostNow_ = true;
        services_.window.setTopmost(true);
    }
}

void MeterModel::loadBackupInterval() {
    settings_.Backup = ReadProfileInt16(settingkeys::Backup);
}

// --- The session. ---

void MeterModel::setHostName(const std::string& name) {
    hostName_ = name.substr(0, 127);
}

void MeterModel::sessionLoggedOn() {
    connected_ = true;
}

void MeterModel::sessionLoggedOn(const std::string& hostName, const std::string& address) {
    connected_ = true;
    hostName_ = hostName.substr(0, 127);
    ipText_ = address;
}

void MeterModel::sessionLoggedOff() {
    connected_ = false;
}

void MeterModel::forgetAddress() {
    hostName_.clear();
    ipText_ = "Not Resolved";
    announceAddress(hostName_, ipText_);
}

void MeterModel::startPresentSession() {
    counters_.presentSession = {};
}

PresentMinutes MeterModel::countConnectedTime(std::int16_t elapsed, std::int16_t dailyElapsed) {
    UpCount(counters_.dailySession, dailyElapsed);
    PresentMinutes present;
    present.carried = UpCount(counters_.presentSession, elapsed, &present.reached);
    return present;
}

void MeterModel::chargeTime(std::int16_t elapsed) {
    auto& c = counters_;
    UpCount(c.cumulativeTime, elapsed);
    if (c.DebitMode == 1) {
        UpCount(c.monthlyBalance, elapsed);
        return;
    }
    const std::int32_t left = TotalSeconds(c.monthlyBalance);
    if (left <= elapsed) {
        // The allowance is used up: the balance now measures the overrun.
        c.monthlyBalance = FromSeconds(elapsed - left);
        c.DebitMode = 1;
        return;
    }
    int seconds = c.monthlyBalance.seconds - elapsed;
    int minutes = c.monthlyBalance.minutes;
    int hours = c.monthlyBalance.hours;
    while (seconds < 0) {
        seconds += 60;
        --minutes;
    }
    while (minutes < 0) {
        minutes += 60;
        --hours;
    }
    c.monthlyBalance = {static_cast<std::int16_t>(hours), static_cast<std::int16_t>(minutes),
                        static_cast<std::int16_t>(seconds)};
}

void MeterModel::turnTheDay(std::int16_t dayOfMonth) {
    settings_.nRecentDay = dayOfMonth;
    counters_.dailySession = {};
    announceCounters();
}

// --- The menu and the dialogs. ---

void MeterModel::toggleStayOnTop() {
    topmostNow_ = !topmostNow_;
    settings_.StayOnTop = topmostNow_ ? 1 : 0;
    services_.window.setTopmost(topmostNow_);
}

void MeterModel::chooseStayOnTop(StayOnTopChoice choice) {
    topmostNow_ = choice != StayOnTopChoice::Never;
    settings_.StayOnTop = choice == StayOnTopChoice::Always ? 1 : 0;
    services_.window.setTopmost(topmostNow_);
}

void MeterModel::suspendStayOnTop(bool holdChoice) {
    if (holdChoice) {
        suspendedStayOnTop_ = settings_.StayOnTop;
    }
    topmostNow_ = false;
    settings_.StayOnTop = 0;
    services_.window.setTopmost(false);
}

void MeterModel::restoreStayOnTop(const StayOnTopState& before, bool releaseChoice) {
    if (releaseChoice) {
        suspendedStayOnTop_ = -1;
    }
    topmostNow_ = before.topmostNow;
    settings_.StayOnTop = before.StayOnTop;
    // Only a window that was on top goes back on top.
    if (before.topmostNow) {
        services_.window.setTopmost(true);
    }
}

void MeterModel::setShowPresent(bool present) {
    settings_.ShowPresent = present ? 1 : 0;
    services_.window.invalidate();
}

void MeterModel::chooseTrigger(const std::string& trigger, const std::string& trigger2) {
    settings_.Trigger = trigger;
    settings_.Trigger2 = trigger2;
}

void MeterModel::chooseOption(const NumberField<MeterSettings>& row, bool on) {
    settings_.*row.field = on ? 1 : 0;
}

void MeterModel::setFreeTimeModes(const FreeTimeModes& modes) {
    modes.RestoreInto(settings_);
}

void MeterModel::setFreeTimeOptions(const FreeTimeOptions& o) {
    o.modes.RestoreInto(settings_);
    settings_.FromHour = o.FromHour;
    settings_.FromMinute = o.FromMinute;
    settings_.ToHour = o.ToHour;
    settings_.ToMinute = o.ToMinute;
    settings_.DailyHour = o.DailyHour;
    settings_.DailyMinute = o.DailyMinute;
    settings_.ComputeFreeMinutes();
}

void MeterModel::setBackupInterval(std::int16_t minutes) {
    settings_.Backup = minutes;
}

void MeterModel::choosePort(std::int16_t nComPort) {
    settings_.nComPort = nComPort;
    settings_.portIndex = nComPort - 1;
    WriteProfileInt16(settingkeys::nComPort, nComPort);
}

void MeterModel::sweepPorts() {
    SweepComPorts(services_.serial, portStatus_);
}

void MeterModel::setDaysInMonth(std::int16_t days) {
    settings_.iDaysInMonth = days;
}

void MeterModel::setMonthTableYear(int year) {
    months_.SetYear(year);
}

void MeterModel::applyUsedTime(const std::optional<HmsTime>& used, int allowanceHours,
                               bool saveNow) {
    auto& c = counters_;
    if (used) {
        c.cumulativeTime = *used;
    }
    const std::int64_t usedSeconds = TotalSeconds(c.cumulativeTime);
    const std::int64_t allowance = static_cast<std::int64_t>(allowanceHours) * 3600;
    c.DebitMode = allowance < usedSeconds ? 1 : 0;
    // Saturated, never wrapped: an allowance from a damaged file may be negative.
    const std::int64_t balance = std::min<std::int64_t>(
        allowance < usedSeconds ? usedSeconds - allowance : allowance - usedSeconds,
        std::int64_t{32767} * 3600 + 3599);
    c.monthlyBalance = FromSeconds(static_cast<std::int32_t>(balance));
    if (saveNow) {
        // During a logged-on session BackupTime moves on as a periodic backup's
        // would: the report counts the session on from one clock period before
        // it, which is the last tick the counters hold.
        platform::ProfileBatch batch(kSettingsFile);
        if (connected_ && sessionRecord_.owedLogOn.empty()) {
            WriteProfileLong(batch, settingkeys::BackupTime, countedUpTo_ + kClockPeriodMs / 1000);
        }
        WriteCounterGroup(batch, c);
        batch.commit();
    }
    announceRefresh();
}

void MeterModel::saveBillingStart(const BillingStart& start) {
    auto& s = settings_;
    s.iDayOfMonth = start.iDayOfMonth;
    s.iMonthIndex = start.iMonthIndex;
    s.iHourPerMonth = start.iHourPerMonth;
    s.iDaysInMonth = start.iDaysInMonth;
    s.iYear = start.iYear;
    // One rewrite: the billing start, the allowance and the counters it was
    // applied to go in together with DebitMode, so a kill never leaves a
    // balance beside a time used that it does not add up with.
    platform::ProfileBatch batch(kSettingsFile);
    WriteProfileInt16(batch, settingkeys::iDayOfMonth, s.iDayOfMonth);
    WriteProfileInt16(batch, settingkeys::iMonthIndex, s.iMonthIndex);
    WriteProfileInt16(batch, settingkeys::iHourPerMonth, s.iHourPerMonth);
    WriteProfileInt16(batch, settingkeys::iDaysInMonth, s.iDaysInMonth);
    WriteProfileInt16(batch, settingkeys::iYear, s.iYear);
    WriteCounterGroup(batch, counters_);
    batch.commit();
    announceRefresh();
}

// --- The close. ---

bool MeterModel::saveAtClose(bool sessionLoggedOff) {
    if (suspendedStayOnTop_ >= 0) {
        settings_.StayOnTop = suspendedStayOnTop_;
    }
    return SaveAtClose(settings_, counters_, sessionLoggedOff);
}

}  // namespace meter
