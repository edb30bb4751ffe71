#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "meter/engine/clockperiods.h"
#include "meter/engine/detection.h"
#include "meter/engine/metermodel.h"
#include "meter/engine/meterwindow.h"
#include "meter/engine/sessionclock.h"
#include "meter/engine/sessionlog.h"
#include "meter/engine/systemmenucommands.h"
#include "platform/clock.h"
#include "platform/messages.h"

namespace platform {
class PaintCanvas;
}  // namespace platform

namespace meter {

struct InterruptedSession;

// The meter's window and its start and close sequences. One instance lives for
// the whole run. Its state is the model's (MeterModel), which detection, the
// session clock and the dialogs change through the model's commands; the
// windows that show it listen to the model. The window's events reach the
// meter's handlers through MeterWindowEvents, which also does the default
// handling of the system commands the meter leaves alone.
class Meter : public platform::MessageTarget, private SessionRecorder {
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

    // The state and its commands.
    MeterModel& model() { return model_; }
    const MeterModel& model() const { return model_; }
    const MeterServices& services() const { return model_.services(); }
    MeterServices& services() { return model_.services(); }

    // The session log this meter writes and reads, decided once at its start.
    const std::string& logPath() const { return model_.logPath(); }

    // The dialogs the meter opens, filled in by the control panel when it is linked in.
    std::function<void(MeterModel&)> runMainDisplay;
    std::function<void(MeterModel&)> runAbout;
    std::function<void(MeterModel&)> runStatus;
    // The history window, where the program has one: set before WM_CREATE, it puts
    // "&History…" in the menu after Status.
    std::function<void(MeterModel&)> runHistory;
    // The start-up's question about a session the last run left logged on: true
    // when it logged the session off at the estimated end.
    std::function<bool(MeterModel&, const InterruptedSession&)> runRecovery;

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
    // What detection asks when it sees a session begin or end.
    bool WriteSessionEvent(platform::CalendarTime when, bool isLogOn) override;
    bool WriteOwedEntries(platform::CalendarTime now) override;

    MeterModel model_;
    SessionClock sessionClock_{model_, *this};
    Detection detection_{model_, sessionClock_, *this};
    bool closed_ = false;
    bool starting_ = false;
    bool closeRequested_ = false;
    bool closeEndsSession_ = false;
    bool mainDisplayOpen_ = false;
};

}  // namespace meter
