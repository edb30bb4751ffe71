/*
 * Receives the window's messages and runs the meter from start-up to close. Creation loads the
 * state, settles a session left open by the last run and then starts the timers, whose ticks go to
 * the session clock and to detection. Message boxes and dialogs can let further messages in while
 * they are open, so the flags starting_, closed_ and mainDisplayOpen_ keep start-up, close and the
 * main display from running twice or into each other. A close logs a connected session off, stops
 * the timers, saves and then posts the quit.
 */
#include "meter/engine/meter.h"

#include <algorithm>
#include <cstdlib>

#include "meter/engine/detection.h"
#include "meter/engine/modemprobe.h"
#include "meter/engine/recovery.h"
#include "meter/engine/sessionclock.h"
#include "meter/engine/sessionlog.h"
#include "meter/engine/settingkeys.h"
#include "meter/engine/settingsfile.h"
#include "meter/engine/showmessage.h"
#include "platform/appwindow.h"
#include "platform/diagnostics.h"
#include "platform/messagebox.h"
#include "platform/notifications.h"
#include "platform/profile.h"
#include "platform/timers.h"

namespace meter {

using namespace platform;

namespace {
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kRed{255, 0, 0};
}  // namespace

Meter::Meter(MeterServices services) : model_(services) {}

bool Meter::WriteSessionEvent(platform::CalendarTime when, bool isLogOn) {
    return LogSessionEvent(model_, when, isLogOn);
}

bool Meter::WriteOwedEntries(platform::CalendarTime now) {
    // The namespace is spelled out because the plain name would find this member again and
    // recurse.
    return meter::WriteOwedEntries(model_, now);
}

long Meter::MeterWndProc(unsigned message, WParam wParam, LParam) {
    switch (message) {
        case WM_CREATE:
            OnCreate();
            break;
        case WM_CLOSE:
            return OnCloseRequest();
        case WM_QUERYENDSESSION:
            return OnQueryEndSession();
        case WM_TIMER:
            if (wParam == kClockTimer) {
                sessionClock_.OnClockTick();
            } else if (wParam == kDetectTimer) {
                detection_.OnDetectTick();
            } else if (wParam == kSeekTimer) {
                detection_.OnSeekTick();
            }
            break;
        case kOpenMainDisplay:
            OpenMainDisplay();
            break;
        default:
            break;
    }
    return 0;
}

long Meter::OnCloseRequest() {
    if (starting_) {
        // Closing now could save settings and counters that are only partly loaded, so the request
        // is just noted.
        DeferClose(false);
        return 0;
    }
    return OnClose();
}

long Meter::OnQueryEndSession() {
    if (starting_) {
        DeferClose(true);
        return 1;
    }
    // Set before the close, since OnClose skips its question when the end of the session is
    // running.
    model_.beginEndOfSession(true);
    OnCloseRequest();
    return 1;
}

void Meter::OnQueryOpen() {
    services().timers.postMessage(kOpenMainDisplay, 0, 0);
}

bool Meter::OnSystemCommand(unsigned command) {
    if (command == kCommandAbout) {
        // The dialog hooks may be empty; the command still counts as handled.
        if (runAbout) {
            runAbout(model_);
        }
        return true;
    }
    if (command == kCommandStatus) {
        if (runStatus) {
            runStatus(model_);
        }
        return true;
    }
    if (command == kCommandHistory) {
        if (runHistory) {
            runHistory(model_);
        }
        return true;
    }
    if (command == kCommandStayOnTop) {
        ToggleStayOnTop();
    }
    return false;
}

void Meter::OnCreate() {
    starting_ = true;
    WriteProfileLong(settingkeys::hwnd, services().processId);

    // Comes first because later steps judge by the settings, such as findModemPort, which looks at
    // CarrierDetect and Trigger.
    model_.loadStartupOptions();
    const platform::CalendarTime now = services().clock.now();
    model_.checkBillingPeriod(now);
    sessionClock_.CountDayOf(now);  // the clock turns the daily counter over from here
    // A close may have been asked for during the steps above; the port is then read as stored,
    // without a search.
    model_.findModemPort(!closeRequested_);
    model_.loadStayOnTop();
    ChangeSystemMenu();

    CheckInterruptedSession(model_, closeRequested_, runRecovery);

    sessionClock_.Reset();
    model_.sessionLoggedOff();
    // Clears what DeferClose may have set; the deferred close below sets it again from
    // closeEndsSession_.
    model_.beginEndOfSession(false);
    detection_.Reset();
    // Must precede the deferred OnClose: a further close arriving while its question is open would
    // otherwise be deferred again, with no start-up left to carry it out.
    starting_ = false;
    if (closeRequested_) {
        // After the user's own close this passes false, so OnClose asks; after an end of session
        // it passes true and OnClose goes straight through.
        model_.beginEndOfSession(closeEndsSession_);
        OnClose();
        if (!closed_) {
            closeRequested_ = false;  // the user declined: run on
            StartTimers();
        }
        return;
    }
    StartTimers();
}

// A close asked for during start-up waits for its end. The end of the session
// cannot wait for the user: what start-up shows is ended at once (the notices
// as if read, a window waiting for an answer as unanswered; the recovery is
// then logged off at its estimate as "&Ok" would) and the rest of start-up
// runs without showing anything, searching no modem.
void Meter::DeferClose(bool endOfSession) {
    closeRequested_ = true;
    if (!endOfSession) {
        return;  // the user's own close asks its question once start-up is done
    }
    closeEndsSession_ = true;
    // Raised before the boxes are dismissed, so that messages start-up still has to give go to the
    // failure report and the notifications instead of opening new boxes.
    model_.beginEndOfSession(true);
    services().boxes.dismissAll();
    model_.announceSessionEnding();
}

void Meter::StartTimers() {
    // Both results are taken before the test, so a failure of the first timer does not keep the
    // second from being started, and one notice covers both.
    const bool clock = services().timers.setTimer(kClockTimer, kClockPeriodMs);
    const bool detect = services().timers.setTimer(kDetectTimer, 1000);
    if (!clock || !detect) {
        services().boxes.show(true, "No More Timers Left!", "Message Internet Tickwork",
                              MB_OK | MB_ICONEXCLAMATION);
    }
}

void Meter::ChangeSystemMenu() {
    SystemMenu& menu = services().window.systemMenu();
    // The positions below count the entries present at each call, so moving, adding or removing a
    // step shifts the separators.
    menu.removeCommand(SC_MINIMIZE);
    menu.setText(SC_RESTORE, "&Restore (Main Screen)");
    menu.setText(SC_MAXIMIZE, "&Open (Maximize)");
    menu.insertSeparatorAt(3);
    menu.append(kCommandStayOnTop, "&Stay On Top");
    menu.insertSeparatorAt(9);
    menu.append(kCommandStatus, "S&tatus...");
    if (runHistory) {
        menu.append(kCommandHistory, "&History\xE2\x80\xA6");
    }
    menu.insertSeparatorAt(11);
    menu.append(kCommandAbout, "&About Kronodex\xC2\xA9 ...");
}

long Meter::OnClose() {
    if (closed_) {
        return 0;
    }
    if (!model_.endOfSessionRunning()) {
        const int answer = services().boxes.show(
            true, "Your Internet Sessions will no longer be logged!\nClose anyway?", "Warning",
            MB_YESNO | MB_ICONEXCLAMATION);
        // closed_ is tested again because the end of the session may have closed the meter while
        // the question was open. That close has already saved, so this one returns 0, whatever the
        // answer.
        if (answer == IDNO || closed_) {
            return closed_ ? 0 : 1;
        }
    }
    // Set before logging and saving, so that a close arriving during them returns at the top.
    closed_ = true;
    bool sessionLoggedOff = true;
    if (model_.connected()) {
        // The time CountLastTick returns becomes the time of the LOGOFF. The result is kept for
        // saveAtClose, which is told whether the entry was written.
        sessionLoggedOff = LogSessionEvent(model_, sessionClock_.CountLastTick(), false);
        model_.sessionLoggedOff();
    } else {
        sessionLoggedOff =
            meter::WriteOwedEntries(model_, services().clock.now());  // an earlier LOGOFF
    }
    auto& timers = services().timers;
    timers.killTimer(kClockTimer);
    timers.killTimer(kDetectTimer);
    timers.killTimer(kSeekTimer);
    model_.saveAtClose(sessionLoggedOff);
    timers.postQuit(0);
    return 0;
}

void Meter::OnPaint(PaintCanvas& canvas) {
    const auto& settings = model_.settings();
    const auto& counters = model_.counters();
    // The upper line shows the present session when ShowPresent is 1, otherwise the day's total.
    const HmsTime& first =
        settings.ShowPresent == 1 ? counters.presentSession : counters.dailySession;
    canvas.setBackgroundColor(kBlack);
    canvas.setTextColor(kGreen);
    canvas.textOut(0, 1, FormatHm(first.hours, first.minutes));
    // Set after the upper line is drawn, so only the balance turns red. In debit the balance
    // measures the overrun: 10 seconds left and 15 elapsed give an overrun of 5 seconds, shown as
    // a red "00:00".
    if (counters.DebitMode == 1) {
        canvas.setTextColor(kRed);
    }
    canvas.textOut(
        0, 20, FormatHm(std::abs(counters.monthlyBalance.hours), counters.monthlyBalance.minutes));
}

void Meter::OnInitMenu() {
    SystemMenu& menu = services().window.systemMenu();
    // On top now but with StayOnTop 0 means the choice holds for this run only and is not the
    // stored setting.
    const bool sessionOnly = model_.topmostNow() && !model_.settings().StayOnTop;
    menu.setText(kCommandStayOnTop, sessionOnly ? "&Stay On Top (Session Only)" : "&Stay On Top");
    menu.setChecked(kCommandStayOnTop, model_.topmostNow());
}

void Meter::ToggleStayOnTop() {
    model_.toggleStayOnTop();
    SystemMenu& menu = services().window.systemMenu();
    menu.setChecked(kCommandStayOnTop, model_.topmostNow());
    // A toggle sets the window state and the setting alike, so the "(Session Only)" text no longer
    // applies.
    menu.setText(kCommandStayOnTop, "&Stay On Top");
}

void Meter::OpenMainDisplay() {
    // A second open request can be posted while the main display is still running; it is dropped
    // here.
    if (mainDisplayOpen_) {
        return;
    }
    mainDisplayOpen_ = true;
    sessionClock_.TellChargingAgain();
    auto& timers = services().timers;
    // The clock runs at a different period while the display is open, and goes back to the usual
    // one afterwards.
    timers.killTimer(kClockTimer);
    timers.setTimer(kClockTimer, kClockPeriodOpenMs);
    services().window.setEnabled(false);
    if (runMainDisplay) {
        runMainDisplay(model_);
    }
    services().window.setEnabled(true);
    // After a close from within the display the timers are already killed; setting the clock again
    // would let it tick on after the final save.
    if (!closed_) {
        timers.killTimer(kClockTimer);
        timers.setTimer(kClockTimer, kClockPeriodMs);
    }
    mainDisplayOpen_ = false;
}

}  // namespace meter
