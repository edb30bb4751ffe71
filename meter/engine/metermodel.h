#pragma once

// The meter's state, and the typed commands that alone change it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "meter/engine/freetime.h"
#include "meter/engine/meterlistener.h"
#include "meter/engine/meterservices.h"
#include "meter/engine/metersettings.h"
#include "meter/engine/modemprobe.h"
#include "meter/engine/monthtable.h"
#include "meter/engine/sessionrecord.h"
#include "meter/engine/settingkeys.h"
#include "meter/engine/usagecounters.h"
#include "platform/clock.h"

namespace meter {

// The stay-on-top choices of Parameter Setup.
enum class StayOnTopChoice { Never, SessionOnly, Always };

// Where the window's stay-on-top stands: on top now, and whether also at the
// next start.
struct StayOnTopState {
    bool topmostNow = false;
    std::int16_t StayOnTop = 0;
};

// The billing period's start and allowance, as Parameter Setup saves them.
struct BillingStart {
    std::int16_t iDayOfMonth = 1;
    std::int16_t iMonthIndex = 0;
    std::int16_t iYear = 1995;
    std::int16_t iDaysInMonth = 31;
    std::int16_t iHourPerMonth = 50;
};

// The free-time options of the free-time dialog: the modes and the bounds.
struct FreeTimeOptions {
    FreeTimeModes modes;
    std::int16_t FromHour = 0, FromMinute = 0, ToHour = 0, ToMinute = 0;
    std::int16_t DailyHour = 0, DailyMinute = 0;

    static FreeTimeOptions Of(const MeterSettings& settings);
};

// How far a tick carried the present session: the minutes it reached before
// the hour's carry, and whether a minute went by (the backup looks at both).
struct PresentMinutes {
    int carried = 0;
    int reached = 0;
};

// The meter's state and the one way to change it. It owns the settings, the
// counters, the month table, the window's stay-on-top state, the ports found,
// the connection and the listeners. Everything else reads it; each change is a
// command named after what it does, which decides itself whether it reaches
// the settings file at once, in a batch with others, or at the close, and what
// it tells the listeners.
class MeterModel {
public:
    explicit MeterModel(MeterServices services);
    MeterModel(const MeterModel&) = delete;
    MeterModel& operator=(const MeterModel&) = delete;

    const MeterServices& services() const { return services_; }
    // The optional services (help, versions, notifications, ...) may be given
    // after construction, as tests do.
    MeterServices& services() { return services_; }

    // The session log the meter writes and reads, decided once at its start.
    const std::string& logPath() const { return services_.sessionLog; }

    const MeterSettings& settings() const { return settings_; }
    const UsageCounters& counters() const { return counters_; }
    const MonthTable& months() const { return months_; }
    bool topmostNow() const { return topmostNow_; }
    // Stay On Top as the user chose it while a dialog keeps it suspended; -1 when
    // none does. The close saves this choice, not the suspended state.
    std::int16_t suspendedStayOnTop() const { return suspendedStayOnTop_; }
    const PortStatus& portStatus() const { return portStatus_; }
    // A session is logged on and counted.
    bool connected() const { return connected_; }
    // The host's name and address as the detection knows them ("" and
    // "Not Resolved" while none is known).
    const std::string& hostName() const { return hostName_; }
    const std::string& ipText() const { return ipText_; }
    // What the meter knows of its session's records beyond the files; the session
    // log's writer and the start's recovery keep it.
    const SessionRecord& sessionRecord() const { return sessionRecord_; }
    SessionRecord& sessionRecord() { return sessionRecord_; }
    // The moment up to which the clock has counted connected time.
    platform::CalendarTime countedUpTo() const { return countedUpTo_; }
    // The readout shows the counters in the window title rather than painting them.
    bool titleDisplay() const { return services_.titleDisplay; }
    // The session is ending (a logout, SIGTERM, `kronodex quit`): nothing may wait
    // for an answer.
    bool endOfSessionRunning() const { return endOfSession_; }

    // Shows a message box without owner, exclamation icon and OK, the text cut to
    // 255 characters; during the end of the session the text goes to standard
    // error and to a desktop notification instead, and nothing waits.
    void ShowMessage(const std::string& caption, const std::string& text) const;
    // Sets the window title (and with it the readout's caption and tray tooltip).
    void SetTitle(const std::string& title) const;

    // The windows that show the state register while they are open; a listener
    // added twice is heard once, one never added is not removed.
    void addListener(MeterListener& listener);
    void removeListener(MeterListener& listener);
    std::size_t listenerCount() const { return listeners_.size(); }

    // What happens that no command of the model changes: told as it happens.
    // The counters, a refresh and the clock's tick also repaint the readout.
    void announceCounters();
    void announceConnection(ConnectionShown state);
    void announceAddressSought(const std::string& hostName);
    void announceAddress(const std::string& hostName, const std::string& address);
    void announceCharging(bool charged);
    void announceClockTick(platform::CalendarTime now);
    void announceRefresh();
    void announceSessionEnding();

    // --- The start sequence: the settings file as the start finds it. ---
    // The options read before the billing check (triggers, flags, free-time bounds).
    void loadStartupOptions();
    // The billing check: the period's dates and counters loaded, or the period
    // renewed (with its notice and one rewrite of the file) when it has ended.
    void checkBillingPeriod(platform::CalendarTime now);
    // The modem port: searched for (and written back) unless `searchModem` is
    // false, when the stored one is taken.
    void findModemPort(bool searchModem);
    // Stay On Top as stored; the window goes on top when it is set.
    void loadStayOnTop();
    // The backup interval as stored (the crash check needs it).
    void loadBackupInterval();
    // The end of the session began: nothing waits for an answer from now on.
    void beginEndOfSession(bool ending) { endOfSession_ = ending; }

    // --- The session, as detection and the clock see it. ---
    void setHostName(const std::string& name);
    // A session is logged on, with the address found (none: without a seek).
    void sessionLoggedOn();
    void sessionLoggedOn(const std::string& hostName, const std::string& address);
    void sessionLoggedOff();
    // No address is known any more (told).
    void forgetAddress();
    // The LOGON's entry was written: the present session starts from zero.
    void startPresentSession();
    // The clock has counted connected time up to `when`.
    void countedUpTo(platform::CalendarTime when) { countedUpTo_ = when; }
    // Adds connected time to the daily (only `dailyElapsed` of it) and present
    // counters, free time included.
    PresentMinutes countConnectedTime(std::int16_t elapsed, std::int16_t dailyElapsed);
    // Charges `elapsed` seconds: the cumulative time up, the balance down, or up
    // in debit once it ran out.
    void chargeTime(std::int16_t elapsed);
    // A new local day: the daily counter starts again (told).
    void turnTheDay(std::int16_t dayOfMonth);

    // --- What the menu and the dialogs change. In memory; the close saves them
    // unless a command says otherwise. ---
    void toggleStayOnTop();
    void chooseStayOnTop(StayOnTopChoice choice);
    // A dialog takes the window off the top while it is open, keeping the choice
    // for the close (`holdChoice`: the outermost of several does); and gives it back.
    void suspendStayOnTop(bool holdChoice);
    void restoreStayOnTop(const StayOnTopState& before, bool releaseChoice);
    StayOnTopState stayOnTopState() const { return {topmostNow_, settings_.StayOnTop}; }
    void setShowPresent(bool present);
    // The trigger titles; detection builds its methods anew from them.
    void chooseTrigger(const std::string& trigger, const std::string& trigger2);
    // An option of Parameter Setup's that only the close saves, named by its row
    // of the settings table (settingkeys::SeekAddress, settingkeys::CarrierDetect):
    // a new option of that kind needs no command of its own.
    void chooseOption(const NumberField<MeterSettings>& row, bool on);
    void setFreeTimeModes(const FreeTimeModes& modes);
    void setFreeTimeOptions(const FreeTimeOptions& options);
    void setBackupInterval(std::int16_t minutes);
    // The modem's port: written to the file at once.
    void choosePort(std::int16_t nComPort);
    // Sweeps the ports for the ones that exist.
    void sweepPorts();
    // The billing period's length as Parameter Setup's month shows it.
    void setDaysInMonth(std::int16_t days);
    void setMonthTableYear(int year);
    // The time used to date (when given) against an allowance of `allowanceHours`:
    // the balance and DebitMode follow, and every window shows them again. With
    // `saveNow` they reach the settings file at once, in one rewrite with
    // DebitMode, so that the report, its alert and the history window read what
    // the readout shows (without it the caller saves them with its own keys).
    void applyUsedTime(const std::optional<HmsTime>& used, int allowanceHours, bool saveNow);
    // The billing start and the allowance, written with the counter group as one
    // rewrite.
    void saveBillingStart(const BillingStart& start);

    // The settings or the counters replaced whole, as a test arranges them.
    void restoreSettings(const MeterSettings& settings) { settings_ = settings; }
    void restoreCounters(const UsageCounters& counters) { counters_ = counters; }

    // --- The close. ---
    // Everything the close saves, as one rewrite; BackupTime is cleared only
    // when no session is left without its LOGOFF.
    bool saveAtClose(bool sessionLoggedOff);

private:
    template <typename Event>
    void tellListeners(Event&& event);
    void repaintReadout() const;

    MeterServices services_;
    MeterSettings settings_;
    UsageCounters counters_;
    MonthTable months_;
    bool topmostNow_ = false;
    std::int16_t suspendedStayOnTop_ = -1;
    PortStatus portStatus_{-1, -1, -1, -1};
    bool connected_ = false;
    bool endOfSession_ = false;
    std::string hostName_;
    std::string ipText_ = "Not Resolved";
    SessionRecord sessionRecord_;
    platform::CalendarTime countedUpTo_ = 0;
    std::vector<MeterListener*> listeners_;
};

}  // namespace meter
