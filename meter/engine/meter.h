#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "meter/engine/detection.h"
#include "meter/engine/meterlistener.h"
#include "meter/engine/meterservices.h"
#include "meter/engine/metersettings.h"
#include "meter/engine/monthtable.h"
#include "meter/engine/sessionclock.h"
#include "meter/engine/sessionlog.h"
#include "meter/engine/systemmenucommands.h"
#include "meter/engine/usagecounters.h"
#include "platform/clock.h"
#include "platform/messages.h"

namespace platform {
class PaintCanvas;
}  // namespace platform

namespace meter {

struct InterruptedSession;

// Private messages of the main window.
enum MeterMessage : unsigned {
    kLookupReply = platform::WM_USER + 1,      // 1025: reply of the host lookup
    kOpenMainDisplay = platform::WM_USER + 2,  // 1026: open the main display dialog
};

enum MeterTimer : unsigned { kClockTimer = 1, kDetectTimer = 2, kSeekTimer = 3 };

inline constexpr unsigned kClockPeriodMs = 15000;
inline constexpr unsigned kClockPeriodOpenMs = 1000;
inline constexpr const char* kMeterTitle = "Internet Tickwise\xC2\xA9";

// The meter's engine: its state, and the procedure of its one window. One
// instance lives for the whole run. The windows that show its state listen to
// it (MeterListener) and write their own controls; the dialogs still read and
// change the settings, the counters and the stay-on-top state directly. The
// window's events reach the meter's handlers through MeterWindowEvents, which
// also does the default handling of the system commands the meter leaves alone.
class Meter : public platform::MessageTarget {
public:
    explicit Meter(MeterServices services);

    long dispatch(unsigned message, platform::WParam w, platform::LParam l) override {
        return MeterWndProc(message, w, l);
    }
    // The messages of the window: its creation, the timers, the posted
    // messages, and the close and the end of the session as the program and
    // the tests send them.
    long MeterWndProc(unsigned message, platform::WParam wParam, platform::LParam lParam);

    // What the window's events ask (through MeterWindowEvents).
    // Draws the readout: the chosen counter and the balance, red in debit.
    void OnPaint(platform::PaintCanvas& canvas);
    // The user asks to open the window: the main display is opened once the
    // current message is done, and the window stays as it is.
    void OnQueryOpen();
    void OnInitMenu();
    // A command of the system menu; false when it is left to the window's
    // default handling.
    bool OnSystemCommand(unsigned command);
    // A close (the menu's Close, WM_CLOSE): asks first; during start-up it
    // waits for start-up's end. Returns 1 when the user declined.
    long OnCloseRequest();
    // The end of the session: closes without asking. Returns 1.
    long OnQueryEndSession();

    // Shows a message box without owner, exclamation icon and OK, the text cut
    // to 255 characters. During the end of the session, when no one may be there
    // to answer and a waiting program is killed, the text goes to standard error
    // and to a desktop notification instead, and nothing waits.
    void ShowMessage(const std::string& caption, const std::string& text);
    // The session is ending (a logout, SIGTERM, `kronodex quit`): close without
    // asking anything.
    bool EndOfSessionRunning() const { return endingSession_ || closeEndsSession_; }
    // Sets the window title (and with it the readout's caption and tray tooltip).
    void SetTitle(const std::string& title);

    MeterServices sys;
    // The session log this meter writes and reads.
    const std::string& logPath() const { return sys.sessionLog; }

    MeterSettings settings;
    UsageCounters counters;
    MonthTable months;
    // The session's records as the meter knows them beyond the files.
    SessionRecord sessionRecord;

    // Window state.
    std::int16_t topmostNow = 0;
    // Stay On Top as the user chose it while a dialog keeps it suspended; -1 when
    // none does. The close saves this choice, not the suspended state.
    std::int16_t suspendedStayOnTop = -1;

    // What the last modem search found of each port (Parameter Setup shows it).
    std::array<std::int16_t, 4> portStatus{-1, -1, -1, -1};

    // Dialogs of the control panel, filled in by the panel when it is linked in.
    std::function<void(Meter&)> runMainDisplay;
    std::function<void(Meter&)> runAbout;
    std::function<void(Meter&)> runStatus;
    // The history window, where the program has one: set before WM_CREATE, it puts
    // "&History…" in the menu after Status.
    std::function<void(Meter&)> runHistory;
    // The start-up's question about a session the last run left logged on: true
    // when it logged the session off at the estimated end.
    std::function<bool(Meter&, const InterruptedSession&)> runRecovery;

    // The windows that show the engine's state register while they are open; a
    // listener added twice is heard once, one never added is not removed.
    void addListener(MeterListener& listener);
    void removeListener(MeterListener& listener);
    std::size_t listenerCount() const { return listeners_.size(); }

    // What the engine tells its listeners.
    void announceCounters();
    void announceConnection(ConnectionShown state);
    void announceAddressSought(const std::string& hostName);
    void announceAddress(const std::string& hostName, const std::string& address);
    void announceCharging(bool charged);
    void announceClockTick(platform::CalendarTime now);
    void announceRefresh();
    void announceSessionEnding();

    // The readout shows the counters in the window title rather than painting them.
    bool titleDisplay() const { return titleDisplay_; }
    // A session is logged on and counted.
    bool connected() const { return connected_; }
    // The host's name and address as the detection knows them.
    const std::string& hostName() const { return detection_.hostName(); }
    const std::string& ipText() const { return detection_.ipText(); }
    // Logs the detected session off, as the carrier's end does.
    void LogOff() { detection_.LogOff(); }
    // The session clock (timer 1) and what it keeps.
    SessionClock& sessionClock() { return sessionClock_; }
    const SessionClock& sessionClock() const { return sessionClock_; }

    bool closed() const { return closed_; }
    // A close was asked for while start-up runs; it is carried out once start-up
    // has finished, so that only loaded settings and counters are ever saved.
    bool closeRequested() const { return closeRequested_; }

private:
    void OnCreate();
    long OnClose();
    void ToggleStayOnTop();
    void OpenMainDisplay();
    void ChangeSystemMenu();
    void StartTimers();
    void DeferClose(bool endOfSession);
    template <typename Event>
    void tellListeners(Event&& event);

    friend class Detection;  // logs the sessions it detects on and off

    bool titleDisplay_ = false;
    bool connected_ = false;
    bool endingSession_ = false;
    Detection detection_{*this};
    SessionClock sessionClock_{*this};
    bool closed_ = false;
    bool starting_ = false;
    bool closeRequested_ = false;
    bool closeEndsSession_ = false;
    bool mainDisplayOpen_ = false;
    std::vector<MeterListener*> listeners_;
};

}  // namespace meter
